// Each person logs in as themselves and the server, not the window, refuses what the account may not do:
// every role against every table through a bare connection, the accounts an administrator manages, the
// first administrator of a new practice, the login and its retries, and the encrypted wire.
#include "accounts/accessschema.h"
#include "accounts/accountstore.h"
#include "accounts/loginthrottle.h"
#include "accounts/permissionwords.h"
#include "accounts/session.h"
#include "lib/dataset/dberror.h"
#include "lib/firebird/error.h"
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Account = TempDatabase::Account;
using accounts::Role;

fb::Login loginOf(Account account, const QString& role)
{
    // Starts from the fixture's credentials for the account and replaces only the role asked for
    // at attach time.
    fb::Login login = TempDatabase::account(account);
    login.role = role;
    return login;
}

// Whether the server lets `statement` through on `c`; any refusal other than the account's privileges
// (a duplicate key, a missing reference) still means the privilege was there.
bool permitted(fb::Connection& c, const QString& statement)
{
    try {
        // The prefix test is case-sensitive: only statements written with an upper-case SELECT go
        // through select, and all others go through execute.
        if (statement.startsWith(QLatin1String("SELECT")))
            c.select(statement);
        else
            c.execute(statement);
        // Reaching here means the server ran the statement; the rows a SELECT returns are not
        // looked at.
        return true;
    } catch (const fb::Error& e) {
        return e.kind() != fb::ErrorKind::NoPermission;
    }
}

// One insert and one update per table, in the form the privilege probe sends them.
struct TableStatements
{
    QString insert;
    QString change;
};

const QHash<QString, TableStatements>& statements()
{
    // Built once on first use. The inserts use ids from 900 up, away from the rows init adds, and
    // refer to PACIENTE 1, BRINQUEDO 5, CONSULTA 10 and TIPO_ORIENTACAO 7, which init creates.
    // Each update sets a column to itself and is sent with WHERE 1 = 0, so it changes nothing.
    // value() of a table missing here gives empty statements.
    static const QHash<QString, TableStatements> all{
        {"BRINQUEDO",
         {"INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (900, 'Bola')",
          "UPDATE BRINQUEDO SET BRINQUEDO = BRINQUEDO"}},
        {"TERAPEUTA",
         {"INSERT INTO TERAPEUTA (ID, NOME) VALUES (901, 'Rita')", "UPDATE TERAPEUTA SET NOME = NOME"}},
        {"PACIENTE",
         {"INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (902, 'Novo', '2015-01-01', "
          "'2020-01-01', 'A')",
          "UPDATE PACIENTE SET NOME = NOME"}},
        {"PAIS",
         {"INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (1, 'P', 'Jose')", "UPDATE PAIS SET NOME = NOME"}},
        {"IRMAO",
         {"INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (903, 1, 'Caio', '2012-01-01')",
          "UPDATE IRMAO SET NOME = NOME"}},
        {"CONSULTA",
         {"INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (904, '2026-01-01', 1, 'note')",
          "UPDATE CONSULTA SET OBSERVACOES = OBSERVACOES"}},
        {"BRINQUEDO_NA_CONSULTA",
         {"INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (5, 10)",
          "UPDATE BRINQUEDO_NA_CONSULTA SET BRINQUEDO = BRINQUEDO"}},
        {"REAVALIACAO",
         {"INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (905, 1, '2026-01-01', 'x')",
          "UPDATE REAVALIACAO SET OBSERVACOES = OBSERVACOES"}},
        {"INDICACAO",
         {"INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO) VALUES (906, 1, '2026-01-01', 'Fono')",
          "UPDATE INDICACAO SET OBSERVACOES = OBSERVACOES"}},
        {"ORIENTACAO",
         {"INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (907, 7, 1, '2026-01-01', 'x')",
          "UPDATE ORIENTACAO SET CONTEUDO = CONTEUDO"}},
        {"HISTORICO",
         {"INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (908, 1, '2026-01-01', 'x')",
          "UPDATE HISTORICO SET NOTA = NOTA"}},
    };
    return all;
}

// A second Firebird server of the test's own that will not encrypt its wire (WireCrypt = Disabled),
// on another port, with a copy of the server's users.
class UnencryptedServer
{
public:
    // Builds a private server root from the installed server's files and starts the server on its
    // own port.
    UnencryptedServer()
    {
        // Plugins, messages and libraries are linked, not copied, into a private root. Only the
        // security database is copied, so the users the main server knows can log in here too.
        const QString base = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        const QString root = m_root.path();
        for (const char* entry :
             {"plugins", "intl", "UDF", "firebird.msg", "plugins.conf", "fbtrace.conf", "lib"})
            QFile::link(base + u'/' + QLatin1String(entry), root + u'/' + QLatin1String(entry));
        QFile::copy(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"), root + "/security3.fdb");
        // The port is 3100 plus the process id modulo 800, so it lies in 3100..3899. A process id
        // of 12345 gives 3100 + 345 = 3445, so parallel test processes mostly get different ports.
        m_port = 3100 + int(QCoreApplication::applicationPid() % 800);
        QFile conf(root + "/firebird.conf");
        // arg replaces both %1 placeholders with the port and %2 with the root, so the IPC name
        // carries the port and differs from the main server's. WireCrypt = Disabled is the setting
        // this server exists to test.
        if (conf.open(QIODevice::WriteOnly))
            conf.write(
                QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nWireCrypt = Disabled\n"
                               "SecurityDatabase = %2/security3.fdb\nIpcName = LUDORA_TEST_%1\n")
                    .arg(m_port)
                    .arg(root)
                    .toUtf8());
        conf.close();
        // An empty databases.conf: opening the file for writing is enough to create it.
        QFile(root + "/databases.conf").open(QIODevice::WriteOnly);
        QDir().mkpath(root + "/lock");
        // FIREBIRD points the server at the private root, so it reads this firebird.conf instead
        // of the system one, and FIREBIRD_LOCK keeps its lock files apart.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root + "/lock");
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedChannels);
        m_server.start(QStringLiteral("/usr/sbin/firebird"), {});
        m_server.waitForStarted();
        // Waits up to 100 times 100 ms, about ten seconds, for the port to accept connections. The
        // constructor does not fail if it never does; the test checks answers itself.
        for (int i = 0; i < 100 && !answers(); ++i)
            QTest::qWait(100);
    }
    ~UnencryptedServer()
    {
        // The server is killed and awaited here, before m_root, the first member declared and so
        // the last destroyed, deletes the root it runs from.
        m_server.kill();
        m_server.waitForFinished();
    }
    // A plain TCP connect to the loopback port. Success shows that something listens there, not
    // that it is this server.
    bool answers() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return listening;
    }
    QString databaseString(const QString& file) const
    {
        // Host and port given in the connection string, so the client reaches this server and not
        // the one on the default port.
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(file);
    }

private:
    QTemporaryDir m_root;
    QProcess m_server;
    int m_port = 0;
};

} // namespace

// Each test runs on a fresh data module with the rows init seeds. Accounts a test creates are
// listed in m_madeUsers and dropped in cleanup, together with their grants.
class TestAccounts : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverRefusesWhatTheRoleMayNot_data();
    void serverRefusesWhatTheRoleMayNot();
    void nothingForPublicAndRolesTakenAsGranted();
    void oldDatabaseGetsTheRolesAtAnAdministratorsLogin();
    void receptionOpensNothingClinical();
    void refusalsInTheUsersWords_data();
    void refusalsInTheUsersWords();
    void administratorManagesAccounts();
    void onlyAnAdministratorManagesAccounts();
    void twoAdministratorsAtTheSameMomentBothLand();
    void firstStartMakesTheAdministrator();
    void wrongPasswordAsksAgainAndFiveInARowWait();
    void throttleWaitsLongerEachTime();
    void wireIsEncryptedAndAServerThatWillNotIsRefused();

private:
    QStringList m_madeUsers; // accounts a test made, dropped after it
    // Holds the test's config home, so the settings the code under test writes go to a temporary
    // folder.
    QTemporaryDir m_home;
};

void TestAccounts::initTestCase()
{
    // Set before any QSettings use, so the remembered login and the login throttle this test
    // writes land in m_home and not in the user's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Ludora"));
    QCoreApplication::setApplicationName(QStringLiteral("Ludora"));
    // Called once for the whole test case; newDataModule and dropDataModule then run around every
    // test.
    setUpDatabase();
}

void TestAccounts::init()
{
    newDataModule();
    // Rows the statements() table refers to: BRINQUEDO 5, TIPO_ORIENTACAO 7, patients 1 and 2, and
    // CONSULTA 10.
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (5, 'Areia')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (7, 'Escola')");
    addPatient(1, QStringLiteral("Ana"));
    addPatient(2, QStringLiteral("Bruno"));
    direct.execute(
        "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (10, '2026-01-05', 1, 'secret')");
    // Drops any login remembered by an earlier test, so each test starts without a suggested user.
    QSettings().remove(QStringLiteral("login"));
}

void TestAccounts::cleanup()
{
    dropDataModule();
    // std::exchange empties the list as the loop begins, so these names are not dropped a second
    // time after the next test.
    for (const QString& user : std::exchange(m_madeUsers, {})) {
        // The grants outlive a dropped user, and an administrator's would count in later tests.
        for (const QString& statement :
             {QStringLiteral("REVOKE ALL ON ALL FROM USER %1"), QStringLiteral("DROP USER %1")}) {
            // Each statement is tried on its own and any error is ignored, so a user that was
            // never made, or is already gone, does not stop the rest.
            try {
                accounts::executeUserStatement(direct, statement.arg(user));
            } catch (const std::exception&) {
            }
        }
    }
}

// One row per account and table; allowed lists the letters in the order the test collects them.
void TestAccounts::serverRefusesWhatTheRoleMayNot_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("allowed"); // S select, I insert, U update, D delete

    const QStringList lookups{"BRINQUEDO", "TERAPEUTA"};
    const QStringList family{"PACIENTE", "PAIS", "IRMAO"};
    const QStringList clinical{"CONSULTA", "BRINQUEDO_NA_CONSULTA", "REAVALIACAO", "INDICACAO", "ORIENTACAO",
                               "HISTORICO"};
    // Adds a row named after the account and table, such as "reception CONSULTA", with the letters
    // that account must get.
    const auto rows = [](const char* who, Account account, const QStringList& tables, const char* allowed) {
        for (const QString& table : tables)
            QTest::addRow("%s %s", who, qPrintable(table))
                << int(account) << table << QString::fromLatin1(allowed);
    };
    // Therapists may do all four on every table, and reception everything on lookups and family
    // but nothing clinical.
    rows("therapist", Account::Therapist, lookups + family + clinical, "SIUD");
    rows("reception", Account::Reception, lookups + family, "SIUD");
    rows("reception", Account::Reception, clinical, "");
    rows("administrator", Account::Administrator, lookups, "SIUD");
    // The administrator manages accounts but reads no family or clinical data at all; an account
    // without a role gets nothing.
    rows("administrator", Account::Administrator, family + clinical, "");
    rows("no role", Account::NoRole, lookups + family + clinical, "");
}

void TestAccounts::serverRefusesWhatTheRoleMayNot()
{
    QFETCH(int, account);
    QFETCH(QString, table);
    QFETCH(QString, allowed);
    // A bare connection, as any tool could make with the account: the role the account holds, or
    // none asked for.
    const QHash<int, QString> roleOf{{int(Account::Therapist), "LUDORA_THERAPIST"},
                                     {int(Account::Reception), "LUDORA_RECEPTION"},
                                     {int(Account::Administrator), "LUDORA_ADMIN"},
                                     {int(Account::NoRole), "LUDORA_THERAPIST"}};
    // NoRole asks for LUDORA_THERAPIST too, so its rows check that asking for a role not granted
    // gives nothing.
    fb::Connection c;
    c.attach(db->connectString(), loginOf(Account(account), roleOf.value(account)));
    QString got;
    // Each probe changes nothing when it is allowed: the update and the delete carry WHERE 1 = 0,
    // and an insert refused on a key still counts as permitted.
    if (permitted(c, QStringLiteral("SELECT count(*) FROM %1").arg(table)))
        got += u'S';
    if (permitted(c, statements().value(table).insert))
        got += u'I';
    if (permitted(c, statements().value(table).change + QStringLiteral(" WHERE 1 = 0")))
        got += u'U';
    if (permitted(c, QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(table)))
        got += u'D';
    // For example, reception on CONSULTA collects no letter and must match "", while a therapist
    // on PAIS collects S, I, U and D in turn, giving "SIUD".
    QCOMPARE(got, allowed);
}

void TestAccounts::nothingForPublicAndRolesTakenAsGranted()
{
    // No table outside the RDB$, MON$ and SEC$ system tables may be granted to PUBLIC, or every
    // login would reach it whatever its role.
    QCOMPARE(
        scalar(
            "select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'PUBLIC' and RDB$RELATION_NAME "
            "not starting with 'RDB$' and RDB$RELATION_NAME not starting with 'MON$' and RDB$RELATION_NAME "
            "not starting with 'SEC$'"),
        0);
    // A role the user was not granted leaves the attachment without one: it reads nothing.
    fb::Connection c;
    c.attach(db->connectString(), loginOf(Account::Reception, "LUDORA_THERAPIST"));
    const accounts::Session session = accounts::Session::read(c);
    QCOMPARE(session.activeRole(), std::nullopt);
    // So even patients, which reception may read under its own role, are refused on this
    // attachment.
    QVERIFY(!session.mayRead("PACIENTE"));
    // bestRole still names the role the account does hold, although the attachment has none
    // active.
    QCOMPARE(session.bestRole(), Role::Reception);

    // The data module takes the role that reads most on its own, and remembers it.
    const fb::Login reception = TempDatabase::account(Account::Reception);
    dm->loginSettings().useLogin(reception.user, reception.password);
    // No role is named here; Connect chooses one, and for reception that is its only role.
    dm->Connect();
    QCOMPARE(dm->session().activeRole(), Role::Reception);
    QCOMPARE(dm->session().describe(), QStringLiteral("%1 (reception)").arg(reception.user));
}

void TestAccounts::oldDatabaseGetsTheRolesAtAnAdministratorsLogin()
{
    // A database from before the accounts: its tables, no roles, and something granted to everyone.
    TempDatabase old(TempDatabase::Schema::Empty, Tdm::kDatabaseFileName);
    fb::Connection c;
    c.attach(old.connectString(), TempDatabase::login());
    c.executeScript(TempDatabase::schemaScript());
    // A grant to PUBLIC that the upgrade must take away; the count below checks it is gone.
    c.execute("GRANT SELECT ON CONSULTA TO PUBLIC");
    // accessUpToDate stays false through a non-administrator login and turns true once the server
    // administrator has connected.
    QVERIFY(!accounts::accessUpToDate(c));

    Tdm therapist(old.folder()); // nobody holds a role there yet: a therapist's login reads nothing
    therapist.Connect();
    QVERIFY(!therapist.session().mayRead("PACIENTE"));
    therapist.Disconnect();
    QVERIFY(!accounts::accessUpToDate(c));

    Tdm server(old.folder());
    // The server administrator's login is what brings the roles and grants up to date during
    // Connect.
    server.loginSettings().useLogin(TempDatabase::login().user, TempDatabase::login().password);
    server.Connect();
    QVERIFY(accounts::accessUpToDate(c));
    QCOMPARE(c.select("select count(*) from RDB$USER_PRIVILEGES where RDB$USER = 'PUBLIC' and "
                      "RDB$RELATION_NAME = 'CONSULTA'")
                 .rows[0][0]
                 .toInt(),
             0);
    server.Disconnect();
    server.Connect(); // up to date: nothing is granted a second time
    QVERIFY(accounts::accessUpToDate(c));
}

void TestAccounts::receptionOpensNothingClinical()
{
    const fb::Login reception = TempDatabase::account(Account::Reception);
    dm->loginSettings().useLogin(reception.user, reception.password);
    // Opening the patients and moving on from patient 1 opens the detail datasets of the current
    // patient; the family ones open and the clinical ones stay closed.
    dm->qryPaciente.open();
    dm->qryPaciente.locate(QStringLiteral("ID"), 1);
    dm->qryPaciente.next();
    QVERIFY(dm->qryPai.isActive());
    QVERIFY(dm->qryIrmao.isActive());
    for (const ds::DataSet* d : {&dm->qryConsulta, &dm->qryBrinquedoNaConsulta, &dm->qryReavaliacao,
                                 &dm->qryIndicacao, &dm->qryOrientacao, &dm->qryHistorico})
        QVERIFY2(!d->isActive(), qPrintable(d->name()));
    // Keeping the clinical datasets closed must not show the user any error.
    QCOMPARE(errorsShown, QStringList());
    // ReadRefusal gives the sentence for the user, empty when the account may read the dataset.
    QCOMPARE(dm->ReadRefusal(dm->qryConsulta), QStringLiteral("Your account may not read session notes."));
    QVERIFY(dm->ReadRefusal(dm->qryPai).isEmpty());
    // The record sheet prints; a session report is refused before anything is read.
    QVERIFY(dm->PrintFicha().errors.isEmpty());
    try {
        // PrintSessao must throw NotPermitted with the same wording ReadRefusal gives.
        dm->PrintSessao();
        QFAIL("a receptionist printed a session");
    } catch (const ds::NotPermitted& e) {
        QCOMPARE(e.message(), QStringLiteral("Your account may not read session notes."));
    }
}

void TestAccounts::refusalsInTheUsersWords_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("words");
    // The table name is recognised with or without quotes, and a generator is named as such; a
    // message that is no permission refusal gives an empty string.
    QTest::newRow("read notes") << "no permission for SELECT access to TABLE CONSULTA"
                                << "Your account may not read session notes.";
    QTest::newRow("delete a remark") << "no permission for DELETE access to TABLE HISTORICO"
                                     << "Your account may not delete from case histories.";
    QTest::newRow("change a parent") << "no permission for UPDATE access to TABLE \"PAIS\""
                                     << "Your account may not change parents' records.";
    QTest::newRow("a generator") << "no permission for USAGE access to GENERATOR GEN_PACIENTE"
                                 << "Your account may not use generator GEN_PACIENTE.";
    QTest::newRow("not a refusal") << "violation of PRIMARY or UNIQUE KEY"
                                   << "";
}

void TestAccounts::refusalsInTheUsersWords()
{
    QFETCH(QString, server);
    QFETCH(QString, words);
    // permissionWords turns the server's message into the sentence shown to the user.
    QCOMPARE(accounts::permissionWords(server), words);
}

void TestAccounts::administratorManagesAccounts()
{
    // Built from the therapist account's name. It is added in lower case below but looked up in
    // the list as name, so the stored form must equal it.
    const QString name = TempDatabase::account(Account::Therapist).user + QStringLiteral("NEW");
    // Recorded before anything is made, so cleanup drops the account even when a check fails
    // midway.
    m_madeUsers << name;
    {
        fb::Connection admin;
        admin.attach(db->connectString(), loginOf(Account::Administrator, "RDB$ADMIN"));
        accounts::AccountStore store(admin);
        // The apostrophe in the full name must come back unchanged through the user statements.
        store.add(name.toLower(), QStringLiteral("Marta O'Neil"), {Role::Reception},
                  QStringLiteral("initial-pw1"));
        const QList<accounts::Account> list = store.list();
        const auto made = std::find_if(list.begin(), list.end(),
                                       [&](const accounts::Account& a) { return a.name == name; });
        QVERIFY(made != list.end());
        QCOMPARE(made->fullName, QStringLiteral("Marta O'Neil"));
        QCOMPARE(made->roles, QList<Role>{Role::Reception});
        QVERIFY(made->active);
        // A new account must choose its own password at its first login.
        QVERIFY(made->mustChangePassword);
        // Refused: the same name again (first added in lower case), a name starting with a digit,
        // the server's own sysdba, and a password that is too short.
        QVERIFY_THROWS_EXCEPTION(ds::Error, store.add(name, "Twice", {Role::Reception}, "initial-pw1"));
        QVERIFY_THROWS_EXCEPTION(ds::Error, store.add("2bad name", "x", {Role::Reception}, "initial-pw1"));
        QVERIFY_THROWS_EXCEPTION(ds::Error, store.add("sysdba", "x", {Role::Reception}, "initial-pw1"));
        QVERIFY_THROWS_EXCEPTION(ds::Error, store.add(name + "X", "x", {Role::Reception}, "short"));
    }
    // The new account logs in, must choose its password, and then works as a receptionist.
    {
        fb::Connection self;
        // The new account asks for the reception role it was given.
        self.attach(db->connectString(), {name, QStringLiteral("initial-pw1"), "LUDORA_RECEPTION"});
        QVERIFY(accounts::Session::read(self).mustChangePassword());
        accounts::changeOwnPassword(self, QStringLiteral("my-own-pw-2"));
        const accounts::Session session = accounts::Session::read(self);
        QVERIFY(!session.mustChangePassword());
        QCOMPARE(session.fullName(), QStringLiteral("Marta O'Neil"));
        QVERIFY(session.mayRead("PACIENTE"));
        QVERIFY(!session.mayRead("CONSULTA"));
    }
    fb::Connection admin;
    admin.attach(db->connectString(), loginOf(Account::Administrator, "RDB$ADMIN"));
    accounts::AccountStore store(admin);
    // A reset password works once more, and must be changed again.
    store.resetPassword(name, QStringLiteral("reset-pw-3"));
    QVERIFY_THROWS_EXCEPTION(fb::Error,
                             fb::Connection().attach(db->connectString(), {name, "my-own-pw-2", {}}));
    {
        fb::Connection self;
        self.attach(db->connectString(), {name, QStringLiteral("reset-pw-3"), {}});
        QVERIFY(accounts::Session::read(self).mustChangePassword());
    }
    // Out of use: no login any more, the account still listed.
    store.takeOutOfUse(name);
    try {
        fb::Connection().attach(db->connectString(), {name, QStringLiteral("reset-pw-3"), {}});
        QFAIL("an account out of use logged in");
    } catch (const fb::Error& e) {
        // The kind must be LoginRefused, not just any error.
        QCOMPARE(e.kind(), fb::ErrorKind::LoginRefused);
    }
    const QList<accounts::Account> list = store.list();
    const auto kept =
        std::find_if(list.begin(), list.end(), [&](const accounts::Account& a) { return a.name == name; });
    QVERIFY(kept != list.end());
    // The account stays in the list, marked inactive.
    QVERIFY(!kept->active);
}

void TestAccounts::onlyAnAdministratorManagesAccounts()
{
    // The program refuses before asking...
    dm->Connect();
    QVERIFY_THROWS_EXCEPTION(ds::NotPermitted, dm->AdministratorConnection());
    // ... and the server refuses a therapist who asks for the administrator's role all the same.
    fb::Connection c;
    // A therapist asking for RDB$ADMIN is attached without that role, so the server refuses both
    // user statements below.
    c.attach(db->connectString(), loginOf(Account::Therapist, "RDB$ADMIN"));
    accounts::AccountStore store(c);
    QVERIFY_THROWS_EXCEPTION(ds::Error, store.add(TempDatabase::account(Account::Therapist).user + "X", "x",
                                                  {Role::Administrator}, QStringLiteral("password-1")));
    QVERIFY_THROWS_EXCEPTION(ds::Error,
                             store.takeOutOfUse(TempDatabase::account(Account::Administrator).user));
    // A role not granted leaves the attachment without one.
    QCOMPARE(accounts::Session::read(c).activeRole(), std::nullopt);
    QVERIFY(!accounts::Session::read(c).serverAdministrator());
}

// The server keeps its users in one security database, where two user statements of the same moment
// conflict even on different users: two administrators adding accounts at once must both succeed.
void TestAccounts::twoAdministratorsAtTheSameMomentBothLand()
{
    constexpr int perAdministrator = 6;
    QStringList names[2];
    // Names end in C, the side and the index, so side 1 and index 4 give C14 and the two lists
    // cannot overlap.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < perAdministrator; ++i) {
            names[side] << TempDatabase::account(Account::Therapist).user +
                               QStringLiteral("C%1%2").arg(side).arg(i);
            // Recorded up front, so cleanup drops whatever was made even if one side fails.
            m_madeUsers << names[side].last();
        }
    QString failures[2];
    // Each side uses its own connection and store and catches its failure into its own slot,
    // because an exception cannot cross from the other thread to QCOMPARE.
    const auto work = [&](int side) {
        try {
            fb::Connection admin;
            admin.attach(db->connectString(), loginOf(Account::Administrator, "RDB$ADMIN"));
            accounts::AccountStore store(admin);
            for (const QString& name : names[side]) {
                store.add(name, QStringLiteral("Both"), {Role::Administrator}, QStringLiteral("initial-pw1"));
                store.resetPassword(name, QStringLiteral("reset-pw-3"));
            }
        } catch (const std::exception& e) {
            failures[side] = QString::fromUtf8(e.what());
        }
    };
    // The other thread starts and this thread works at once, so the user statements of the two
    // sides overlap in time.
    std::thread other(work, 1);
    work(0);
    other.join();
    QCOMPARE(failures[0], QString());
    QCOMPARE(failures[1], QString());
    fb::Connection admin;
    admin.attach(db->connectString(), loginOf(Account::Administrator, "RDB$ADMIN"));
    QStringList listed;
    // The list read on a fresh connection must hold all twelve names, six from each side.
    for (const accounts::Account& a : accounts::AccountStore(admin).list())
        listed << a.name;
    for (const QString& name : names[0] + names[1])
        QVERIFY2(listed.contains(name), qPrintable(name));
}

void TestAccounts::firstStartMakesTheAdministrator()
{
    // A new practice: nobody holds the administrator's role in it yet.
    for (Account a : {Account::Administrator, Account::TherapistAdministrator})
        direct.execute(QStringLiteral("REVOKE LUDORA_ADMIN FROM USER %1").arg(TempDatabase::account(a).user));
    // After those revokes no user holds LUDORA_ADMIN, which is what makes this a new practice.
    const QString name = TempDatabase::account(Account::Therapist).user + QStringLiteral("ADM");
    m_madeUsers << name;
    {
        // The server administrator's login offers the first-administrator step, and
        // NeedsFirstAdministrator is true only until that account exists.
        Tdm first(db->folder());
        first.loginSettings().useLogin(TempDatabase::login().user, TempDatabase::login().password);
        first.Connect();
        QVERIFY(first.NeedsFirstAdministrator());
        // With true, the account also gets the therapist role; the session then holds both with
        // therapist active, and the password it chose need not be changed.
        first.CreateFirstAdministrator(name, QStringLiteral("Maria Silva"), QStringLiteral("admin-pw-12"),
                                       true);
        QCOMPARE(first.session().user(), name);
        QCOMPARE(first.session().roles(), (QList<Role>{Role::Therapist, Role::Administrator}));
        QCOMPARE(first.session().activeRole(), Role::Therapist);
        QVERIFY(!first.session().mustChangePassword());
        QVERIFY(!first.NeedsFirstAdministrator());
        // The new name is remembered in the settings for the next start.
        QCOMPARE(QSettings().value("database/user").toString(), name);
    }
    // The next start, with nothing of the server's administrator at hand: the new account logs in (its
    // name remembered), reads the patients and manages the accounts.
    PasswordOutOfEnvironment environment;
    // ISC_USER is saved and removed so nothing of the server administrator's login is at hand,
    // then put back after the login for later tests.
    const QByteArray user = qgetenv("ISC_USER");
    qunsetenv("ISC_USER");
    Tdm next(db->folder());
    // An empty in-memory secret store, so no stored password can help the login.
    next.loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    QStringList suggested;
    // The prompt records the user it suggests and answers with the new account's password.
    next.loginSettings().setAskPassword(
        [&](const LoginSettings::Question& q) -> std::optional<LoginSettings::Answer> {
            suggested << q.user;
            return LoginSettings::Answer{QStringLiteral("admin-pw-12"), false, {}};
        });
    QVERIFY(next.LogIn());
    qputenv("ISC_USER", user);
    // The one suggestion is the name the first start remembered.
    QCOMPARE(suggested, QStringList{name});
    next.qryPaciente.open();
    // Both patients from init are visible through the new account's therapist role.
    QCOMPARE(next.qryPaciente.rowCount(), 2);
    QVERIFY(next.session().administrator());
    auto admin = next.AdministratorConnection();
    // noAdministrator is false now that the new account holds the role.
    QVERIFY(!accounts::AccountStore(*admin).noAdministrator());
}

void TestAccounts::wrongPasswordAsksAgainAndFiveInARowWait()
{
    PasswordOutOfEnvironment environment;
    dm->loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    QList<LoginSettings::Question> asked;
    // Two wrong answers, then the right one.
    QStringList answers{"wrong-1", "wrong-2", environment.password()};
    dm->loginSettings().setAskPassword(
        [&](const LoginSettings::Question& q) -> std::optional<LoginSettings::Answer> {
            asked << q;
            if (answers.isEmpty())
                return std::nullopt;
            return LoginSettings::Answer{answers.takeFirst(), false, {}};
        });
    QVERIFY(dm->LogIn());
    QCOMPARE(asked.size(), 3);
    // The first prompt has no problem text, the retry says why it asks again, and three tries stay
    // under the throttle, so no wait is asked for.
    QCOMPARE(asked[0].problem, QString());
    QCOMPARE(asked[1].problem, QStringLiteral("Wrong user name or password."));
    QCOMPARE(asked[2].secondsToWait, 0);
    QVERIFY(dm->Connected());

    // Five wrong in a row: the sixth try is made to wait; Cancel gives up without trying.
    dm->LogOut();
    asked.clear();
    // Five wrong answers; after them the list is empty and the prompt returns nullopt, which is
    // Cancel.
    answers = QStringList(5, QStringLiteral("wrong"));
    QVERIFY(!dm->LogIn());
    // Six prompts: five answered wrong, and the sixth comes with a wait and is cancelled.
    QCOMPARE(asked.size(), 6);
    // The fifth prompt follows four refusals and carries no wait yet.
    QCOMPARE(asked[4].secondsToWait, 0);
    QVERIFY(asked[5].secondsToWait > 0 && asked[5].secondsToWait <= 30);
    QVERIFY(!dm->Connected());
}

void TestAccounts::throttleWaitsLongerEachTime()
{
    // A fixed clock the lambda reads by reference, so moving now moves the throttle's time.
    QDateTime now(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    accounts::LoginThrottle throttle([&] { return now; });
    // accepted clears any count earlier tests left in the settings.
    throttle.accepted();
    for (int i = 0; i < 4; ++i)
        throttle.refused();
    // Four refusals still cost nothing; the fifth asks for 30 s, ten seconds later 20 remain, the
    // sixth asks for 60, and ten more stop at 15 minutes.
    QCOMPARE(throttle.secondsToWait(), 0);
    throttle.refused();
    QCOMPARE(throttle.secondsToWait(), 30);
    now = now.addSecs(10);
    QCOMPARE(throttle.secondsToWait(), 20);
    throttle.refused();
    QCOMPARE(throttle.secondsToWait(), 60);
    for (int i = 0; i < 10; ++i)
        throttle.refused();
    QCOMPARE(throttle.secondsToWait(), 15 * 60);
    // A new start does not skip the wait: it is kept in the settings.
    QCOMPARE(accounts::LoginThrottle([&] { return now; }).secondsToWait(), 15 * 60);
    throttle.accepted();
    // An accepted login clears the wait at once.
    QCOMPARE(throttle.secondsToWait(), 0);
}

void TestAccounts::wireIsEncryptedAndAServerThatWillNotIsRefused()
{
    dm->Connect();
    // The session and the server's own context variable must both report the main connection
    // encrypted.
    QVERIFY(dm->session().wireEncrypted());
    QCOMPARE(direct.select("select RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') from RDB$DATABASE")
                 .rows.value(0)
                 .value(0)
                 .toString(),
             QStringLiteral("TRUE"));

    // Started only for this test and killed when it leaves scope.
    UnencryptedServer plain;
    QVERIFY(plain.answers());
    try {
        fb::Connection c;
        // The same database file, reached through the port of the server that will not encrypt;
        // the attach must fail with NotEncrypted.
        c.attach(plain.databaseString(db->filePath()), TempDatabase::login());
        QFAIL("attached over a wire the server would not encrypt");
    } catch (const fb::Error& e) {
        QCOMPARE(e.kind(), fb::ErrorKind::NotEncrypted);
        // userMessage must explain the refusal in words for the user, not only carry the error
        // kind.
        QVERIFY2(ds::userMessage(e).text.contains(QLatin1String("would not encrypt")),
                 qPrintable(e.message()));
    }
}

QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
