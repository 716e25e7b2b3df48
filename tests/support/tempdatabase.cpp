/*
 * Gives each test a fresh database file in a per-process test folder, created and dropped with the
 * server administrator login read from the environment at first use. A count of live databases
 * brackets a set of per-process user accounts. The first constructor creates them and points
 * ISC_USER and ISC_PASSWORD at the therapist account, and the last destructor drops them and
 * restores the administrator. A Full schema also runs the schema script and the history and access
 * setup, then grants each account its roles.
 */
#include "tests/support/tempdatabase.h"

#include "accounts/accessschema.h"
#include "accounts/accountstore.h"
#include "accounts/roles.h"
#include "history/historyschema.h"
#include "lib/firebird/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

#include <stdlib.h>

namespace {

// scripts/test names a folder of its own; run alone, a test makes a new one (never a fixed name in the
// shared /tmp, which another user could have planted).
QString testFolder()
{
    static const QString dir = [] {
        if (qEnvironmentVariableIsSet("LUDORA_TEST_DB_DIR"))
            return qEnvironmentVariable("LUDORA_TEST_DB_DIR");
        // mkdtemp replaces the X's in place and creates the folder with owner-only access, which
        // the permissions below widen.
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/ludora-test-db.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the test databases");
        // The server runs as another user and creates the files.
        QFile::setPermissions(QString::fromLocal8Bit(pattern),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        return QString::fromLocal8Bit(pattern);
    }();
    return dir;
}

// The login the test was started with, before the environment names the therapist.
const fb::Login& serverAdministrator()
{
    // Cached on the first call, so it keeps the starting login even after makeAccounts rewrites
    // ISC_USER and ISC_PASSWORD; SYSDBA is used when ISC_USER is unset.
    static const fb::Login login = [] {
        if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
            throw std::runtime_error("ISC_PASSWORD is not set: run the tests through scripts/test");
        return fb::Login{qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")),
                         qEnvironmentVariable("ISC_PASSWORD"),
                         {}};
    }();
    return login;
}

struct TestAccount
{
    TempDatabase::Account which;
    QString suffix;
    QList<accounts::Role> roles;
};

const QList<TestAccount>& testAccounts()
{
    // Each suffix gives a distinct user name; TherapistAdministrator holds two roles and NoRole
    // none.
    static const QList<TestAccount> all{
        {TempDatabase::Account::Therapist, QStringLiteral("T"), {accounts::Role::Therapist}},
        {TempDatabase::Account::Reception, QStringLiteral("R"), {accounts::Role::Reception}},
        {TempDatabase::Account::Administrator, QStringLiteral("A"), {accounts::Role::Administrator}},
        {TempDatabase::Account::TherapistAdministrator,
         QStringLiteral("TA"),
         {accounts::Role::Therapist, accounts::Role::Administrator}},
        {TempDatabase::Account::NoRole, QStringLiteral("N"), {}},
    };
    return all;
}

// Names and passwords of this test process's own.
QString accountStem()
{
    // Process id plus six random characters, fixed for the process, so concurrent test processes
    // create different users, for example LTEST_4242_A1B2C3_T.
    static const QString stem = QStringLiteral("LTEST_%1_%2_")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper());
    return stem;
}

QString accountPassword()
{
    // One random password shared by every account of this process.
    static const QString password = QUuid::createUuid().toString(QUuid::Id128).left(20);
    return password;
}

int& liveDatabases()
{
    // Counts the TempDatabase objects alive in this process.
    static int count = 0;
    return count;
}

// Made with the first database, dropped with the last (user statements need a database to run in).
void makeAccounts(fb::Connection& c)
{
    serverAdministrator();
    for (const TestAccount& a : testAccounts()) {
        // CREATE OR ALTER also succeeds when a user of that name already exists.
        accounts::executeUserStatement(c, QStringLiteral("CREATE OR ALTER USER %1%2 PASSWORD '%3'")
                                              .arg(accountStem(), a.suffix, accountPassword()));
        if (a.roles.contains(accounts::Role::Administrator))
            accounts::executeUserStatement(
                c, QStringLiteral("ALTER USER %1%2 GRANT ADMIN ROLE").arg(accountStem(), a.suffix));
    }
    // The environment now names the therapist account; dropAccounts sets it back.
    qputenv("ISC_USER", (accountStem() + QStringLiteral("T")).toUtf8());
    qputenv("ISC_PASSWORD", accountPassword().toUtf8());
}

void dropAccounts(fb::Connection& c)
{
    for (const TestAccount& a : testAccounts()) {
        // Each drop is tried on its own, so one missing user does not keep the rest from being
        // dropped.
        try {
            accounts::executeUserStatement(c, QStringLiteral("DROP USER %1%2").arg(accountStem(), a.suffix));
        } catch (const std::exception&) {
        }
    }
    qputenv("ISC_USER", serverAdministrator().user.toUtf8());
    qputenv("ISC_PASSWORD", serverAdministrator().password.toUtf8());
}

// Grants are made through this database's connection, so this runs for every Full database, unlike
// the users, which are made once.
void grantRoles(fb::Connection& c)
{
    for (const TestAccount& a : testAccounts()) {
        for (accounts::Role role : a.roles)
            c.execute(QStringLiteral("GRANT %1 TO USER %2%3")
                          .arg(accounts::roleName(role), accountStem(), a.suffix));
        // Administrators also get the server administrator role in this database.
        if (a.roles.contains(accounts::Role::Administrator))
            c.execute(QStringLiteral("GRANT %1 TO USER %2%3")
                          .arg(accounts::kServerAdministratorRole, accountStem(), a.suffix));
    }
}

} // namespace

fb::Login TempDatabase::login()
{
    return serverAdministrator();
}

fb::Login TempDatabase::account(Account which)
{
    for (const TestAccount& a : testAccounts())
        if (a.which == which)
            return {accountStem() + a.suffix, accountPassword(), {}};
    // An Account value not in the table yields an empty login.
    return {};
}

QString TempDatabase::schemaScript()
{
    // LUDORA_SCHEMA_SQL is a path string fixed at build time.
    QFile file(QStringLiteral(LUDORA_SCHEMA_SQL));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " LUDORA_SCHEMA_SQL);
    return QString::fromUtf8(file.readAll());
}

TempDatabase::TempDatabase(Schema schema, const QString& fileName)
{
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Without a name the file sits directly in the test folder; a chosen name gets a fresh
    // subfolder, so two tests can use the same name.
    if (fileName.isEmpty()) {
        m_file = testFolder() + QStringLiteral("/test-") + unique + QStringLiteral(".fdb");
    } else {
        const QString dir = testFolder() + QStringLiteral("/") + unique;
        QDir().mkpath(dir);
        // The server's user creates the file.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                       QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther | QFileDevice::ExeOther);
        m_file = dir + QStringLiteral("/") + fileName;
    }
    // Created and attached as the starting administrator, even once the environment names the
    // therapist.
    fb::Connection::createDatabase(connectString(), login(), 8192, fb::Connection::Writes::Buffered);
    fb::Connection c;
    c.attach(connectString(), login());
    // Only the first live database makes the accounts.
    if (liveDatabases()++ == 0)
        makeAccounts(c);
    // Otherwise the new database is left empty.
    if (schema == Schema::Full) {
        c.executeScript(schemaScript());
        history::ensureHistory(c);
        accounts::ensureAccess(c);
        grantRoles(c);
    }
}

TempDatabase::~TempDatabase()
{
    // The accounts go before the database, since user statements need an attached database; errors
    // are ignored so the database is still dropped.
    if (--liveDatabases() == 0) {
        try {
            fb::Connection c;
            c.attach(connectString(), login());
            dropAccounts(c);
        } catch (const std::exception&) {
        }
    }
    try {
        fb::Connection::dropDatabase(connectString(), login());
    } catch (const std::exception&) {
        QFile::remove(m_file); // the server refuses while another attachment is open: leave nothing behind
    }
    // Only a subfolder made for a chosen file name is removed; rmdir leaves it in place if
    // anything remains.
    if (folder() != QDir(testFolder()).absolutePath())
        QDir().rmdir(folder());
}

QString TempDatabase::folder() const
{
    return QFileInfo(m_file).absolutePath();
}
