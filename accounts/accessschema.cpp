/*
 * Brings the program's roles and their privileges in a database in line with roles.h, and tells
 * whether they already match. The wanted privileges and the held ones both become keys of the form
 * role|table|letter, with G as the letter for a sequence, so the two sets compare by plain
 * lookups. accessUpToDate only reads: every wanted key must be held, and PUBLIC must hold nothing
 * on the program's tables. ensureAccess first makes the history, then the missing roles, then
 * grants what is missing, and last takes from PUBLIC what it holds.
 */
#include "accounts/accessschema.h"

#include "accounts/roles.h"
#include "history/historyschema.h"
#include "history/names.h"
#include "lib/firebird/connection.h"

#include <QSet>

namespace accounts {

namespace {

constexpr int kRoleGrantee = 13; // RDB$USER_TYPE of a role

// "ROLE|TABLE|S" for each privilege a role should hold; the letters are the server's.
QSet<QString> expectedPrivileges()
{
    // Maps each privilege word of a grant to the letter the server stores. For a role X with
    // "SELECT, UPDATE" on table T, the keys are X|T|S and X|T|U.
    static const QHash<QString, QString> letters{{QStringLiteral("SELECT"), QStringLiteral("S")},
                                                 {QStringLiteral("INSERT"), QStringLiteral("I")},
                                                 {QStringLiteral("UPDATE"), QStringLiteral("U")},
                                                 {QStringLiteral("DELETE"), QStringLiteral("D")}};
    QSet<QString> expected;
    for (Role role : allRoles()) {
        for (const TableGrant& grant : grantsOf(role))
            for (const QString& privilege : grant.privileges.split(QStringLiteral(", ")))
                expected.insert(roleName(role) + u'|' + grant.table + u'|' + letters.value(privilege));
        for (const QString& generator : generatorsOf(role))
            expected.insert(roleName(role) + u'|' + generator + QStringLiteral("|G"));
    }
    return expected;
}

QSet<QString> heldPrivileges(fb::Connection& c)
{
    QSet<QString> held;
    // Names are trimmed because the system table keeps them padded; untrimmed, they would never
    // equal the expected keys. Only roles with the program's prefix are read.
    const fb::ResultSet rs = c.select(
        QStringLiteral(
            "select trim(RDB$USER), trim(RDB$RELATION_NAME), trim(RDB$PRIVILEGE) from RDB$USER_PRIVILEGES "
            "where RDB$USER_TYPE = %1 and RDB$USER starting with 'LUDORA_'")
            .arg(kRoleGrantee));
    for (const fb::Row& row : rs.rows)
        held.insert(row.value(0).toString() + u'|' + row.value(1).toString() + u'|' +
                    row.value(2).toString());
    return held;
}

QStringList programTables()
{
    return lookupTables() + registerTables() + clinicalTables() +
           QStringList{history::kTable, history::kReadableView};
}

// Tables of the program on which PUBLIC holds anything.
QStringList publicGrants(fb::Connection& c)
{
    QStringList tables;
    // A privilege of PUBLIC on a table outside programTables is left alone.
    for (const fb::Row& row : c.select(QStringLiteral("select distinct trim(RDB$RELATION_NAME) from "
                                                      "RDB$USER_PRIVILEGES where RDB$USER = 'PUBLIC'"))
                                  .rows) {
        const QString table = row.value(0).toString();
        if (programTables().contains(table))
            tables << table;
    }
    return tables;
}

QSet<QString> existingRoles(fb::Connection& c)
{
    QSet<QString> roles;
    for (const fb::Row& row :
         c.select(
              QStringLiteral("select trim(RDB$ROLE_NAME) from RDB$ROLES where RDB$ROLE_NAME starting with "
                             "'LUDORA_'"))
             .rows)
        roles.insert(row.value(0).toString());
    return roles;
}

} // namespace

bool accessUpToDate(fb::Connection& c)
{
    const QSet<QString> held = heldPrivileges(c);
    // Returns at the first missing key; the PUBLIC query runs only when all keys are held.
    for (const QString& privilege : expectedPrivileges())
        if (!held.contains(privilege))
            return false;
    return publicGrants(c).isEmpty();
}

void ensureAccess(fb::Connection& c)
{
    // The roles read the history through its view, which must stand before it is granted.
    history::ensureHistory(c);
    // Names below come from the program itself, never from outside.
    const QSet<QString> roles = existingRoles(c);
    // The roles must exist before the grants below name them.
    for (Role role : allRoles())
        if (!roles.contains(roleName(role)))
            c.execute(QStringLiteral("CREATE ROLE %1").arg(roleName(role)));
    // Read once, after the roles are made; the grants below do not add to this set.
    const QSet<QString> held = heldPrivileges(c);
    const QSet<QString> expected = expectedPrivileges();
    for (Role role : allRoles()) {
        for (const TableGrant& grant : grantsOf(role)) {
            // The trailing separator keeps table T from matching the keys of a table such as T2.
            const QString prefix = roleName(role) + u'|' + grant.table + u'|';
            const bool complete = std::all_of(expected.cbegin(), expected.cend(), [&](const QString& p) {
                return !p.startsWith(prefix) || held.contains(p);
            });
            // When any one letter of a grant is missing, the whole privilege list is granted
            // again, including the letters already held.
            if (!complete)
                c.execute(QStringLiteral("GRANT %1 ON %2 TO ROLE %3")
                              .arg(grant.privileges, grant.table, roleName(role)));
        }
        for (const QString& generator : generatorsOf(role))
            if (!held.contains(roleName(role) + u'|' + generator + QStringLiteral("|G")))
                c.execute(
                    QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(generator, roleName(role)));
    }
    // Runs after the grants, so a finished run leaves PUBLIC holding nothing on the program's
    // tables.
    for (const QString& table : publicGrants(c))
        c.execute(QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC").arg(table));
}

} // namespace accounts
