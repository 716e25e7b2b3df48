/*
 * Manages the practice's accounts through the server's user statements, which take no parameters.
 * Names go through checkedName, which upper-cases them and rejects the server's own names.
 * Passwords go through checkPassword, and any other text is quoted by literal. Each statement runs
 * through executeUserStatement, which retries on update conflicts, inside inUserWords, which turns
 * the server's errors into ds::Error sentences for the user. list joins three reads by user name
 * into Account records.
 */
#include "accounts/accountstore.h"

#include "accounts/session.h"
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "lib/firebird/win1252.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

namespace accounts {

namespace {

// A text inside a statement that cannot take parameters (the server's user statements): quoted as
// the SQL standard quotes, so no text typed by a user can end the literal.
QString literal(const QString& text)
{
    // Doubles every quote inside the text and wraps it in quotes, so O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Runs step and rethrows any fb::Error as a ds::Error that keeps the server's message as detail. A
// name clash, recognised by the text "already exists", is checked first, a missing permission
// next, and anything else gets the caller's sentence, what.
template <class Step> void inUserWords(const QString& what, Step step)
{
    try {
        step();
    } catch (const fb::Error& e) {
        if (e.message().contains(QLatin1String("already exists"), Qt::CaseInsensitive))
            throw ds::Error(
                QStringLiteral("The name is already taken on the database server: choose another."),
                e.message());
        if (e.kind() == fb::ErrorKind::NoPermission)
            throw ds::Error(QStringLiteral("Your account may not manage the practice's accounts."),
                            e.message());
        throw ds::Error(what, e.message());
    }
}

} // namespace

// The server keeps every database's users in one security database, where two user statements of the
// same moment, even on different users, meet in an update conflict that the next try resolves.
void executeUserStatement(fb::Connection& c, const QString& statement)
{
    // Makes at most 20 attempts. Any error other than a conflict, and a conflict on the 20th
    // attempt, reaches the caller unchanged.
    for (int attempt = 1;; ++attempt) {
        try {
            c.execute(statement);
            return;
        } catch (const fb::Error& e) {
            if (e.kind() != fb::ErrorKind::Conflict || attempt == 20)
                throw;
            // Waits 50 to 249 ms, chosen at random so that competing statements do not retry at
            // the same moment again.
            QThread::msleep(50 + QRandomGenerator::global()->bounded(200));
        }
    }
}

QString AccountStore::checkedName(const QString& typed)
{
    // One letter followed by at most 30 letters, digits or underscores, which is 1 to 31
    // characters in all.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    // Trimmed and upper-cased before the match, so " anna_1 " is accepted as ANNA_1, and lower
    // case never fails the pattern.
    const QString name = typed.trimmed().toUpper();
    if (!plain.match(name).hasMatch())
        throw ds::Error(
            QStringLiteral("A user name is one word of letters, digits and _, starting with a letter "
                           "(at most 31)."));
    // The last prefix is the one the program's roles carry, as existingRoles reads them by it, so
    // no user can take a role's name.
    if (name == u"SYSDBA" || name == u"PUBLIC" || name.startsWith(QLatin1String("RDB$")) ||
        name.startsWith(QLatin1String("LUDORA_")))
        throw ds::Error(
            QStringLiteral("The name %1 is the database server's own: choose another.").arg(name));
    return name;
}

void AccountStore::checkPassword(const QString& password)
{
    // Length is counted in QString units before any encoding.
    if (password.size() < kMinimumPasswordLength)
        throw ds::Error(QStringLiteral("A password has at least %1 characters.").arg(kMinimumPasswordLength));
    try {
        // The encoded result is thrown away; only whether encodeWin1252 throws matters.
        fb::encodeWin1252(password);
    } catch (const std::exception&) {
        throw ds::Error(QStringLiteral("The password holds a character the database cannot take."));
    }
}

QList<Account> AccountStore::list()
{
    // Keyed by user name, so a user with several roles appears once, and values() returns the
    // accounts sorted by name.
    QMap<QString, Account> accounts;
    fb::SharedReads together(m_c);
    const fb::ResultSet grants = m_c.select(QStringLiteral(
        "select trim(RDB$USER), trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' "
        "and RDB$USER_TYPE = 8 and RDB$RELATION_NAME starting with 'LUDORA_'"));
    // Only grantees of a role that roleNamed recognises get roles added, and each role is added to
    // an account only once.
    for (const fb::Row& row : grants.rows) {
        Account& account = accounts[row.value(0).toString()];
        account.name = row.value(0).toString();
        if (const std::optional<Role> role = roleNamed(row.value(1).toString());
            role && !account.roles.contains(*role))
            account.roles.append(*role);
    }
    // Users with no program role are skipped. An account with no SEC$USERS row keeps active as
    // true.
    for (const fb::Row& row :
         m_c.select(QStringLiteral("select trim(SEC$USER_NAME), SEC$ACTIVE from SEC$USERS")).rows) {
        auto it = accounts.find(row.value(0).toString());
        if (it != accounts.end())
            it->active = row.value(1).toBool();
    }
    for (const fb::Row& row :
         m_c.select(QStringLiteral("select trim(SEC$USER_NAME), trim(SEC$KEY), SEC$VALUE "
                                   "from SEC$USER_ATTRIBUTES"))
             .rows) {
        auto it = accounts.find(row.value(0).toString());
        if (it == accounts.end())
            continue;
        // Only the two tags are read. A must-change value other than "1" counts as false, and a
        // missing tag leaves the default.
        if (row.value(1).toString() == Session::kFullNameTag)
            it->fullName = row.value(2).toString();
        else if (row.value(1).toString() == Session::kMustChangeTag)
            it->mustChangePassword = row.value(2).toString() == u"1";
    }
    return accounts.values();
}

void AccountStore::add(const QString& typedName, const QString& fullName, const QList<Role>& roles,
                       const QString& password, bool mustChange)
{
    // Every check runs before any statement, so a refused name, password or empty role list
    // changes nothing on the server.
    const QString name = checkedName(typedName);
    checkPassword(password);
    if (roles.isEmpty())
        throw ds::Error(QStringLiteral("Choose the account's role."));
    inUserWords(QStringLiteral("The account could not be made."), [&] {
        // The full name is trimmed and cut to 200 characters. mustChange is stored as the tag text
        // '1' or '0', which list reads back.
        executeUserStatement(m_c, QStringLiteral("CREATE USER %1 PASSWORD %2 TAGS (%3 = %4, %5 = %6)")
                                      .arg(name, literal(password), Session::kFullNameTag,
                                           literal(fullName.trimmed().left(200)), Session::kMustChangeTag,
                                           mustChange ? QStringLiteral("'1'") : QStringLiteral("'0'")));
    });
    // The roles are granted in a separate step, after the user exists, with its own error
    // sentence.
    grant(name, roles);
}

void AccountStore::grant(const QString& name, const QList<Role>& roles)
{
    inUserWords(QStringLiteral("The account's role could not be given."), [&] {
        for (Role role : roles)
            executeUserStatement(m_c, QStringLiteral("GRANT %1 TO USER %2").arg(roleName(role), name));
        if (roles.contains(Role::Administrator)) {
            // Managing accounts is the server's administrators' right; restoring replaces the database.
            executeUserStatement(m_c, QStringLiteral("ALTER USER %1 GRANT ADMIN ROLE").arg(name));
            executeUserStatement(m_c,
                                 QStringLiteral("GRANT %1 TO USER %2").arg(kServerAdministratorRole, name));
        }
    });
}

void AccountStore::resetPassword(const QString& typedName, const QString& password)
{
    const QString name = checkedName(typedName);
    checkPassword(password);
    inUserWords(QStringLiteral("The password could not be reset."), [&] {
        // Sets the must-change tag to '1' together with the new password, so the account is asked
        // for its own password at its next login.
        executeUserStatement(m_c, QStringLiteral("ALTER USER %1 SET PASSWORD %2 TAGS (%3 = '1')")
                                      .arg(name, literal(password), Session::kMustChangeTag));
    });
}

void AccountStore::takeOutOfUse(const QString& typedName)
{
    const QString name = checkedName(typedName);
    inUserWords(QStringLiteral("The account could not be taken out of use."),
                [&] { executeUserStatement(m_c, QStringLiteral("ALTER USER %1 INACTIVE").arg(name)); });
}

bool AccountStore::noAdministrator()
{
    // True when the count of users holding the administrator role is zero.
    return m_c.select(QStringLiteral("select count(*) from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and "
                                     "RDB$USER_TYPE = 8 and RDB$RELATION_NAME = '%1'")
                          .arg(roleName(Role::Administrator)))
               .rows.value(0)
               .value(0)
               .toLongLong() == 0;
}

void changeOwnPassword(fb::Connection& c, const QString& password)
{
    AccountStore::checkPassword(password);
    inUserWords(QStringLiteral("The password could not be changed."), [&] {
        // DROP removes the must-change tag, so list then reports mustChangePassword as false.
        executeUserStatement(c, QStringLiteral("ALTER CURRENT USER SET PASSWORD %1 TAGS (DROP %2)")
                                    .arg(literal(password), Session::kMustChangeTag));
    });
}

} // namespace accounts
