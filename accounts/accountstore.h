#pragma once

#include "accounts/roles.h"
#include "lib/firebird/connection.h"

#include <QList>
#include <QString>

namespace accounts {

// One of the practice's accounts: a user of the database server holding one or more of the program's
// roles in this database.
struct Account
{
    QString name;
    QString fullName;
    QList<Role> roles;
    bool active = true;
    bool mustChangePassword = false;
};

// The practice's accounts, changed only through the server's own statements (CREATE USER, ALTER USER,
// GRANT): the program keeps no password. An account is never deleted, only taken out of use, so its
// name stays in the records it wrote.
//
// Works on an attachment with the rights of the server's administrator: SYSDBA, or a practice
// administrator attached with role RDB$ADMIN.
class AccountStore
{
public:
    explicit AccountStore(fb::Connection& c) : m_c(c) {}

    QList<Account> list();
    // Throws ds::Error in the user's words (name taken, name or password not acceptable) with the
    // server's text as detail.
    // `mustChange`: the account chooses a new password at its first login.
    void add(const QString& name, const QString& fullName, const QList<Role>& roles, const QString& password,
             bool mustChange = true);
    // The account must choose a new password at its next login.
    void resetPassword(const QString& name, const QString& password);
    // The account can no longer log in; everything else stays.
    void takeOutOfUse(const QString& name);

    // Whether no account holds the administrator's role yet (a new practice).
    bool noAdministrator();

    // The name as the server keeps it (upper case); throws ds::Error when it is not a plain name of
    // letters, digits and underscores starting with a letter, or is the server's own.
    static QString checkedName(const QString& typed);
    // Throws ds::Error when a password is too short or holds what the connection cannot carry.
    static void checkPassword(const QString& password);

    static constexpr int kMinimumPasswordLength = 8;

private:
    void grant(const QString& name, const QList<Role>& roles);

    fb::Connection& m_c;
};

// The logged-in account's own password, replacing the one it logged in with (no administrator
// needed); clears the request for a new password.
void changeOwnPassword(fb::Connection& c, const QString& password);

// Runs a statement on the server's users (CREATE/ALTER/DROP USER, GRANT of a role), trying again while
// another statement of the same moment holds the server's security database.
void executeUserStatement(fb::Connection& c, const QString& statement);

} // namespace accounts
