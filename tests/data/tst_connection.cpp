/*
 * Qt Test cases for how Tdm opens its database: the schema upgrade that adds the EMAIL column to
 * PACIENTE and who may run it, where the file is looked for, which server errors reach the user,
 * and where the password comes from (the environment, a secret store or a question). Most tests
 * build their own TempDatabase and a direct fb::Connection beside the data module, to check what
 * the server really holds. Tests that need the password out of the environment use
 * PasswordOutOfEnvironment, which puts it back afterwards. The final slot removes it for the rest
 * of the run.
 */
#include "lib/firebird/error.h"
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tempdatabase.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// The data module's connection: where the database is looked for, the login and the schema upgrade.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void upgradeAddsEmailOnlyOnce();
    void upgradeNeedsAnAdministrator();
    void databaseIsTheFileBesideTheProgram();
    void wrongPasswordShowsServerText();
    void missingDatabaseShowsServerText();
    void failedUpgradeLeavesConnectionClosed();
    void passwordFromTheStoreOrAskedOnce_data();
    void passwordFromTheStoreOrAskedOnce();
    void declinedPasswordTriesNothing();
    void refusedEnvironmentPasswordIsAskedFor();
    // Last: it takes the password out of this process's environment for good.
    void noChildInheritsThePassword();
};

namespace {

// Runs the data module's own check query on a given connection and reads its single count: 0 while
// the column is absent, 1 once it exists.
int emailColumns(fb::Connection& c)
{
    return c.select(Tdm::kEmailCheckSql).rows[0][0].toInt();
}

} // namespace

void TestConnection::upgradeAddsEmailOnlyOnce()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    fb::Connection direct;
    direct.attach(db.connectString(), TempDatabase::login());
    // A database from before the e-mail kept no history either: the patients' trigger names the column.
    direct.execute("DROP TRIGGER AUD_PACIENTE");
    // Dropping EMAIL makes this look like an old database, so the next Connect has to run the
    // upgrade.
    direct.execute("ALTER TABLE PACIENTE DROP EMAIL");
    // A row that exists before the upgrade shows how the new column arrives on old data.
    direct.execute(
        "INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (1, 'Ana', '2015-01-01', "
        "'2020-01-01', 'A')");
    QCOMPARE(emailColumns(direct), 0);

    // An administrator of the practice, not the server's: the upgrade runs with the role that lets it.
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    Tdm dm(db.folder());
    // useLogin replaces the default login, so the connection runs under the practice
    // administrator's account and role.
    dm.loginSettings().useLogin(administrator.user, administrator.password);
    dm.Connect();
    QCOMPARE(emailColumns(direct), 1);
    // Reads through the data module's own connection, reached via TdmAccess, to check the new
    // column: null on the old row, nullable and 60 long.
    const fb::ResultSet rs = TdmAccess::connection(dm).connection().select("select EMAIL from PACIENTE");
    QVERIFY(rs.rows[0][0].isNull());
    QVERIFY(rs.columns[0].nullable);
    QCOMPARE(rs.columns[0].length, 60);

    dm.Disconnect();
    QVERIFY(!dm.Connected());
    dm.Connect(); // the count is 1 now: nothing is altered a second time
    QVERIFY(dm.Connected());
    QCOMPARE(emailColumns(direct), 1);
}

void TestConnection::upgradeNeedsAnAdministrator()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    fb::Connection direct;
    direct.attach(db.connectString(), TempDatabase::login());
    // A database from before the e-mail kept no history either: the patients' trigger names the column.
    direct.execute("DROP TRIGGER AUD_PACIENTE");
    direct.execute("ALTER TABLE PACIENTE DROP EMAIL");
    Tdm dm(db.folder()); // a therapist
    try {
        // The default login is a therapist, so Connect must refuse before altering anything and
        // must leave the module disconnected.
        dm.Connect();
        QFAIL("a therapist's login upgraded the schema");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("This database must first be opened by an administrator of the "
                                             "practice, which brings it up to date."));
    }
    QVERIFY(!dm.Connected());
    // The count on the direct connection shows that the schema was not changed.
    QCOMPARE(emailColumns(direct), 0);
}

void TestConnection::databaseIsTheFileBesideTheProgram()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    const QString before = QDir::currentPath();
    // Moving the working folder away shows the file is found from the folder given to Tdm, not
    // from the current one.
    QDir::setCurrent(QDir::tempPath()); // the working folder plays no part
    Tdm dm(db.folder());
    // Opening a query connects implicitly, which is enough to fix the database name checked below.
    dm.qryCarater.open();
    QDir::setCurrent(before);
    // The name is the local server prefix followed by the full file path.
    QCOMPARE(TdmAccess::connection(dm).databaseName(), "localhost:" + db.filePath());
}

void TestConnection::wrongPasswordShowsServerText()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    const QByteArray password = qgetenv("ISC_PASSWORD");
    // The data module takes its password from ISC_PASSWORD here, so a changed value is a wrong
    // login.
    qputenv("ISC_PASSWORD", password + "-not-it");
    Tdm dm(db.folder());
    try {
        dm.qryEscola.open();
        // The environment is restored on both paths, because QFAIL returns from the test and the
        // later steps and tests need the real password.
        qputenv("ISC_PASSWORD", password);
        QFAIL("opened with a wrong password");
    } catch (const fb::Error& e) {
        qputenv("ISC_PASSWORD", password);
        QVERIFY2(e.message().contains("user name and password are not defined"), qPrintable(e.message()));
        // The server's text is passed on, but it must never carry the password.
        QVERIFY(!e.message().contains(QString::fromUtf8(password)));
        QVERIFY(e.hasGdsCode(335544472)); // isc_login: the data module forgets a refused password
    }
    QVERIFY(!dm.Connected());
    QVERIFY(!dm.qryEscola.isActive());
    // With the right password back, the same query opens, so the failed attempt left nothing
    // behind that blocks a retry.
    dm.qryEscola.open(); // the next open tries again
    QVERIFY(dm.qryEscola.isActive());
}

void TestConnection::missingDatabaseShowsServerText()
{
    // The error for a folder that does not exist must name the expected file inside it.
    Tdm dm(QDir::tempPath() + "/no-such-folder");
    try {
        dm.Connect();
        QFAIL("connected to a missing file");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains("no-such-folder/ludora.fdb"), qPrintable(e.message()));
    }
}

void TestConnection::failedUpgradeLeavesConnectionClosed()
{
    // A database whose PACIENTE cannot take the column: the upgrade fails and the open stops.
    TempDatabase db(TempDatabase::Schema::Empty, Tdm::kDatabaseFileName);
    Tdm dm(db.folder());
    dm.loginSettings().useLogin(TempDatabase::login().user, TempDatabase::login().password);
    // The upgrade's exception reaches the caller of open(), and neither the connection nor the
    // query stays active.
    QVERIFY_THROWS_EXCEPTION(fb::Error, dm.qryCarater.open());
    QVERIFY(!dm.Connected());
    QVERIFY(!dm.qryCarater.isActive());
}

// Each row gives whether the store already holds the password, whether the answer asks to remember
// it and whether the store refuses writes, then the expected number of questions, writes to the
// store and messages shown.
void TestConnection::passwordFromTheStoreOrAskedOnce_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("storeRefuses");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("messages");
    QTest::newRow("kept in the store") << true << false << false << 0 << 0 << 0;
    QTest::newRow("asked, not kept") << false << false << false << 1 << 0 << 0;
    QTest::newRow("asked and kept") << false << true << false << 1 << 1 << 0;
    // A refused write does not stop the connection, but the user is told once through a message.
    QTest::newRow("asked, the store refuses: told") << false << true << true << 1 << 0 << 1;
}

void TestConnection::passwordFromTheStoreOrAskedOnce()
{
    QFETCH(bool, held);
    QFETCH(bool, remember);
    QFETCH(bool, storeRefuses);
    QFETCH(int, asked);
    QFETCH(int, kept);
    QFETCH(int, messages);
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    PasswordOutOfEnvironment environment;
    // Captures the messages shown during the test, counted through shown->shown at the end.
    prompts::ScriptedScope shown;
    auto store = std::make_unique<MemoryStore>();
    // The reference keeps access to the store after ownership moves into the login settings.
    MemoryStore& keyring = *store;
    if (held)
        keyring.held = environment.password();
    keyring.refuses = storeRefuses;
    Tdm dm(db.folder());
    dm.loginSettings().setSecretStore(std::move(store));
    int asks = 0;
    dm.loginSettings().setAskPassword(
        [&](const LoginSettings::Question&) -> std::optional<LoginSettings::Answer> {
            ++asks;
            // The answer always carries the real password, so every row connects; the rows differ
            // only in where the password comes from and whether it is kept.
            return LoginSettings::Answer{environment.password(), remember};
        });
    // preload reads the store; reads must still be 1 after both connects.
    dm.loginSettings().preload();
    dm.Connect();
    dm.Disconnect();
    // The second connect reuses the password already obtained, so asks stays at the row's count.
    dm.Connect(); // asked once a run
    QVERIFY(dm.Connected());
    QCOMPARE(asks, asked);
    QCOMPARE(keyring.reads, 1);
    QCOMPARE(keyring.written.size(), kept);
    QCOMPARE(shown->shown.size(), messages);
}

void TestConnection::declinedPasswordTriesNothing()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    PasswordOutOfEnvironment environment;
    Tdm dm(db.folder());
    dm.loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    int asks = 0;
    dm.loginSettings().setAskPassword(
        [&](const LoginSettings::Question&) -> std::optional<LoginSettings::Answer> {
            ++asks;
            // nullopt is a declined dialog: Connect then throws ds::Abort and stays disconnected,
            // after a single question.
            return std::nullopt;
        });
    QVERIFY_THROWS_EXCEPTION(ds::Abort, dm.Connect());
    QVERIFY(!dm.Connected());
    QCOMPARE(asks, 1);
}

void TestConnection::refusedEnvironmentPasswordIsAskedFor()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    PasswordOutOfEnvironment environment;
    // A wrong value goes into the environment after the real one was saved, so the first attempt
    // uses it and the server refuses it.
    qputenv("ISC_PASSWORD", "not-the-password");
    Tdm dm(db.folder());
    dm.loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    QStringList asked;
    dm.loginSettings().setAskPassword(
        [&](const LoginSettings::Question& question) -> std::optional<LoginSettings::Answer> {
            asked << question.user;
            return LoginSettings::Answer{environment.password(), false};
        });
    QVERIFY_THROWS_EXCEPTION(fb::Error, dm.Connect());
    // The environment password is tried without a question; only after the server refuses it does
    // the next Connect ask.
    QVERIFY(asked.isEmpty());
    dm.Connect(); // corrected in the dialog
    QVERIFY(dm.Connected());
    QCOMPARE(asked.size(), 1);
}

void TestConnection::noChildInheritsThePassword()
{
    TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    QVERIFY(qEnvironmentVariableIsSet("ISC_PASSWORD"));
    // Removes ISC_PASSWORD from the process environment while keeping it for logins; a connect
    // must still work, and a child process must not see it.
    LoginSettings::takePasswordFromEnvironment();
    QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
    Tdm dm(db.folder());
    dm.Connect(); // the program itself still has it
    QVERIFY(dm.Connected());
    QProcess child;
    // env prints the environment it inherited, and finding PATH shows that the output was actually
    // read.
    child.start(QStringLiteral("/usr/bin/env"), {});
    QVERIFY(child.waitForFinished());
    const QByteArray environment = child.readAllStandardOutput();
    QVERIFY(environment.contains("PATH="));
    QVERIFY(!environment.contains("ISC_PASSWORD"));
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
