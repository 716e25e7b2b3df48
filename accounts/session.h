#pragma once

#include "accounts/roles.h"

#include <QSet>
#include <QString>

#include <optional>

namespace fb {
class Connection;
}

namespace accounts {

// Who is logged in on an attachment and what the server lets the account do there, as the server tells
// it: the user, the role the attachment took, the roles the user holds, the tables the role may read,
// and whether the account must choose a new password before working.
class Session
{
public:
    Session() = default;
    // A few small selects on `c`.
    static Session read(fb::Connection& c);

    bool known() const { return !m_user.isEmpty(); }
    const QString& user() const { return m_user; }
    const QString& fullName() const { return m_fullName; }
    // The program's role the attachment took; none for the server's administrator or an account without
    // one.
    std::optional<Role> activeRole() const { return m_activeRole; }
    const QList<Role>& roles() const { return m_roles; }
    // The role to attach with: the one that reads most the user holds.
    std::optional<Role> bestRole() const;
    // The server's administrator (SYSDBA, or an attachment with role RDB$ADMIN): may do anything here.
    bool serverAdministrator() const { return m_serverAdministrator; }
    // Manages the practice's accounts, makes backups and restores them.
    bool administrator() const { return m_serverAdministrator || m_roles.contains(Role::Administrator); }
    // Whether the account may read a table of the program.
    bool mayRead(const QString& table) const;
    bool mustChangePassword() const { return m_mustChangePassword; }
    bool wireEncrypted() const { return m_wireEncrypted; }
    // "MARIA (therapist, administrator)"; the server's administrator is said as such.
    QString describe() const;

    // The tag of the server's user that asks for a new password at the next login, and the one that
    // holds the account's full name.
    static const QString kMustChangeTag;
    static const QString kFullNameTag;

private:
    QString m_user;
    QString m_fullName;
    std::optional<Role> m_activeRole;
    QList<Role> m_roles;
    QSet<QString> m_readable;
    bool m_serverAdministrator = false;
    bool m_mustChangePassword = false;
    bool m_wireEncrypted = false;
};

} // namespace accounts
