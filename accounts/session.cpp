/*
 * Reads from an attachment, within one fb::SharedReads scope, who is logged in and what the server
 * grants. A first select gives the user, the attachment's role and whether the wire is encrypted.
 * A second walks RDB$USER_PRIVILEGES for role memberships and readable objects, and a third reads
 * the account's own tags. The other methods answer from these fields without going back to the
 * server.
 */
#include "accounts/session.h"

#include "lib/firebird/connection.h"

namespace accounts {

const QString Session::kMustChangeTag = QStringLiteral("LUDORA_MUST_CHANGE");
const QString Session::kFullNameTag = QStringLiteral("LUDORA_NAME");

namespace {

// The RDB$USER_TYPE values of a user grantee and of a role grantee in the server's catalogue.
constexpr int kUserGrantee = 8;
constexpr int kRoleGrantee = 13;

} // namespace

Session Session::read(fb::Connection& c)
{
    Session s;
    fb::SharedReads together(c);
    const fb::Row who =
        c.select(QStringLiteral("select trim(CURRENT_USER), trim(CURRENT_ROLE), "
                                "RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') from RDB$DATABASE"))
            .rows.value(0);
    s.m_user = who.value(0).toString();
    const QString role = who.value(1).toString();
    s.m_wireEncrypted = who.value(2).toString() == u"TRUE";
    s.m_activeRole = roleNamed(role);
    // A server administrator is SYSDBA by name, or any attachment that took RDB$ADMIN, whatever
    // program roles it holds.
    s.m_serverAdministrator = s.m_user == u"SYSDBA" || role == kServerAdministratorRole;

    // The roles the user holds, and what the user and the attachment's role were given.
    const fb::ResultSet grants = c.select(
        QStringLiteral("select trim(RDB$USER), RDB$USER_TYPE, trim(RDB$RELATION_NAME), "
                       "trim(RDB$PRIVILEGE) from RDB$USER_PRIVILEGES where (RDB$USER = CURRENT_USER and "
                       "RDB$USER_TYPE = %1) or (RDB$USER = CURRENT_ROLE and RDB$USER_TYPE = %2)")
            .arg(kUserGrantee)
            .arg(kRoleGrantee));
    for (const fb::Row& row : grants.rows) {
        const QString object = row.value(2).toString();
        const QString privilege = row.value(3).toString();
        // "M" rows granted to the user itself are role memberships; duplicates and roles outside
        // the program's three are skipped. "S" rows, granted to the user or to the attachment's
        // role, collect what may be read.
        if (privilege == u"M" && row.value(1).toInt() == kUserGrantee) {
            if (const std::optional<Role> held = roleNamed(object); held && !s.m_roles.contains(*held))
                s.m_roles.append(*held);
        } else if (privilege == u"S") {
            s.m_readable.insert(object);
        }
    }

    // The account's own tags (an account reads only its own).
    const fb::ResultSet tags = c.select(QStringLiteral(
        "select trim(SEC$KEY), SEC$VALUE from SEC$USER_ATTRIBUTES where SEC$USER_NAME = CURRENT_USER"));
    for (const fb::Row& row : tags.rows) {
        const QString key = row.value(0).toString();
        // Only the value "1" asks for a new password; any other value, or no such tag, leaves the
        // flag false.
        if (key == kMustChangeTag)
            s.m_mustChangePassword = row.value(1).toString() == u"1";
        else if (key == kFullNameTag)
            s.m_fullName = row.value(1).toString();
    }
    return s;
}

std::optional<Role> Session::bestRole() const
{
    // Therapist comes first because its grants cover the most tables (16), then reception (10),
    // then administrator (7).
    for (Role role : {Role::Therapist, Role::Reception, Role::Administrator})
        if (m_roles.contains(role))
            return role;
    return std::nullopt;
}

bool Session::mayRead(const QString& table) const
{
    return m_serverAdministrator || m_readable.contains(table);
}

QString Session::describe() const
{
    if (m_user == u"SYSDBA")
        return QStringLiteral("%1 (the database server's administrator)").arg(m_user);
    const QString name = m_fullName.isEmpty() ? m_user : QStringLiteral("%1, %2").arg(m_fullName, m_user);
    // For example, a full name F with user U holding the therapist role reads "F, U (therapist)".
    // Without a full name, the user name stands alone.
    return QStringLiteral("%1 (%2)").arg(name, rolesWords(m_roles));
}

} // namespace accounts
