// The history kept by the server: one row for each insert, change and delete of every table, whoever
// makes it and however, in the changing transaction; nobody's role can change or remove it; each role
// reads what it may; the upgrade brings it about and follows the schema.
#include "accounts/accessschema.h"
#include "history/catalogue.h"
#include "history/historyschema.h"
#include "tests/data/datamodulefixture.h"
#include "tests/history/historyrows.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Copies an account's login and sets the role it attaches with.
fb::Login withRole(TempDatabase::Account account, const QString& role)
{
    fb::Login login = TempDatabase::account(account);
    login.role = role;
    return login;
}

// A database as it was before it kept a history.
void dropHistory(fb::Connection& c)
{
    // Each audited table's trigger is dropped first. Then come the view, the guard trigger, the
    // table, the exception sharing the guard's name and the sequence.
    for (const history::TableShape& t : history::readTables(c))
        c.execute(QStringLiteral("DROP TRIGGER %1").arg(history::triggerName(t.name)));
    for (const QString& s : {QStringLiteral("DROP VIEW %1").arg(history::kReadableView),
                             QStringLiteral("DROP TRIGGER %1").arg(history::kGuardTrigger),
                             QStringLiteral("DROP TABLE %1").arg(history::kTable),
                             QStringLiteral("DROP EXCEPTION %1").arg(history::kGuardTrigger),
                             QStringLiteral("DROP SEQUENCE %1").arg(history::kGenerator)})
        c.execute(s);
}

} // namespace

class TestHistorySchema : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropDataModule(); }

    void eachActionOnEachTableLeavesOneRow_data();
    void eachActionOnEachTableLeavesOneRow();
    void aBareConnectionIsRecordedToo();
    void memosKeptWholeAndChangesOfNothingLeaveNothing_data();
    void memosKeptWholeAndChangesOfNothingLeaveNothing();
    void aRolledBackChangeLeavesNoHistory();
    void noRoleMayChangeOrRemoveHistory_data();
    void noRoleMayChangeOrRemoveHistory();
    void eachRoleReadsTheHistoryOfWhatItMayRead();
    void theUpgradeFollowsTheSchema();
    void anOldDatabaseGetsItsHistoryFromAnAdministrator();
    void theRolesBringTheHistoryTheyRead();

private:
    fb::Connection m_therapist;
};

// Each test gets a fresh data module with patient 1, BRINQUEDO 7 and 8, TIPO_ORIENTACAO 3 and
// CONSULTA 50, which the data rows' inserts refer to. m_therapist is attached only once and reused
// across tests.
void TestHistorySchema::init()
{
    newDataModule();
    addPatient(1, QStringLiteral("Ana"));
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (7, 'Bola')");
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (8, 'Boneca')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (3, 'Familiar')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (50, '2024-03-01', 1)");
    if (!m_therapist.isAttached())
        m_therapist.attach(db->connectString(),
                           withRole(TempDatabase::Account::Therapist, QStringLiteral("LUDORA_THERAPIST")));
}

void TestHistorySchema::eachActionOnEachTableLeavesOneRow_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("patient"); // 0: none
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Adds a row for a table keyed by ID alone: ID 900, 'Um' changed to 'Dois', key "900", and no
    // patient.
    const auto lookup = [](const char* table, const char* column) {
        QTest::newRow(table)
            << QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (900, 'Um')").arg(table, column)
            << QStringLiteral("UPDATE %1 SET %2 = 'Dois' WHERE ID = 900").arg(table, column)
            << QStringLiteral("DELETE FROM %1 WHERE ID = 900").arg(table) << "900" << 0 << column << "Um"
            << "Dois";
    };
    lookup("CARATER", "CARATER");
    lookup("TERAPEUTA", "NOME");
    lookup("BRINQUEDO", "BRINQUEDO");
    lookup("ESCOLA", "NOME");
    lookup("INSTRUCAO", "DESCRICAO");
    lookup("TIPO_ORIENTACAO", "DESCRICAO");
    QTest::newRow("PACIENTE")
        << "INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (2, 'Bia', '2016-01-02', "
           "'2024-01-01', 'A')"
        << "UPDATE PACIENTE SET STATUS = 'F', SAIDA = SAIDA WHERE ID = 2"
        << "DELETE FROM PACIENTE WHERE ID = 2"
        << "2" << 2 << "STATUS"
        << "A"
        << "F";
    // A key of several columns is recorded with its values joined by '|'. A NULL before is
    // expected as nullopt, because the insert gave no NASCIMENTO.
    QTest::newRow("PAIS") << "INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (1, 'P', 'Carlos')"
                          << "UPDATE PAIS SET NASCIMENTO = '1980-05-06' WHERE PACIENTE = 1"
                          << "DELETE FROM PAIS WHERE PACIENTE = 1"
                          << "1|P" << 1 << "NASCIMENTO" << QString() << "1980-05-06";
    QTest::newRow("IRMAO") << "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (900, 1, 'Rui', "
                              "'2012-02-03')"
                           << "UPDATE IRMAO SET NASCIMENTO = '2012-02-04' WHERE ID = 900"
                           << "DELETE FROM IRMAO WHERE ID = 900"
                           << "900" << 1 << "NASCIMENTO"
                           << "2012-02-03"
                           << "2012-02-04";
    QTest::newRow("CONSULTA") << "INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (900, "
                                 "'2024-03-12', '10:15:00', 1, 'Brincou')"
                              << "UPDATE CONSULTA SET HORA = '11:00:30.5' WHERE ID = 900"
                              << "DELETE FROM CONSULTA WHERE ID = 900"
                              << "900" << 1 << "HORA"
                              << "10:15:00.0000"
                              << "11:00:30.5000";
    QTest::newRow("BRINQUEDO_NA_CONSULTA")
        << "INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (7, 50)"
        << "UPDATE BRINQUEDO_NA_CONSULTA SET BRINQUEDO = 8 WHERE CONSULTA = 50"
        << "DELETE FROM BRINQUEDO_NA_CONSULTA WHERE CONSULTA = 50"
        << "7|50" << 1 << "BRINQUEDO"
        << "7"
        << "8";
    QTest::newRow("REAVALIACAO")
        << "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (900, 1, "
           "'2024-03-12', 'Melhora')"
        << "UPDATE REAVALIACAO SET OBSERVACOES = 'Melhora clara' WHERE ID = 900"
        << "DELETE FROM REAVALIACAO WHERE ID = 900"
        << "900" << 1 << "OBSERVACOES"
        << "Melhora"
        << "Melhora clara";
    QTest::newRow("INDICACAO") << "INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO) VALUES (900, 1, "
                                  "'2024-03-12', 'Fono')"
                               << "UPDATE INDICACAO SET OBSERVACOES = 'Urgente' WHERE ID = 900"
                               << "DELETE FROM INDICACAO WHERE ID = 900"
                               << "900" << 1 << "OBSERVACOES" << QString() << "Urgente";
    QTest::newRow("ORIENTACAO")
        << "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (900, 3, "
           "1, '2024-03-12', 'Rotina')"
        << "UPDATE ORIENTACAO SET DATA = '2024-03-13' WHERE ID = 900"
        << "DELETE FROM ORIENTACAO WHERE ID = 900"
        << "900" << 1 << "DATA"
        << "2024-03-12"
        << "2024-03-13";
    QTest::newRow("HISTORICO") << "INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (900, 1, "
                                  "'2024-03-12', 'Chegou')"
                               << "UPDATE HISTORICO SET NOTA = NULL WHERE ID = 900"
                               << "DELETE FROM HISTORICO WHERE ID = 900"
                               << "900" << 1 << "NOTA"
                               << "Chegou" << QString();
}

void TestHistorySchema::eachActionOnEachTableLeavesOneRow()
{
    QFETCH(QString, insert);
    QFETCH(QString, change);
    QFETCH(QString, remove);
    QFETCH(QString, key);
    QFETCH(int, patient);
    QFETCH(QString, column);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const auto text = [](const QString& s) {
        return s.isNull() ? std::optional<QString>() : std::optional(s);
    };
    // The data tag is the table name in every row, and every history row must name that table.
    const QString table = QString::fromLatin1(QTest::currentDataTag());
    const qint64 mark = historyMark(direct);
    m_therapist.execute(insert);
    m_therapist.execute(change);
    m_therapist.execute(remove);

    const QList<HistoryRow> rows = historySince(direct, mark);
    QCOMPARE(rows.size(), 3);
    // Three rows in order: insert, update, delete.
    QCOMPARE(rows[0].action + rows[1].action + rows[2].action, QStringLiteral("IUD"));
    const QString therapist = TempDatabase::account(TempDatabase::Account::Therapist).user.toUpper();
    for (const HistoryRow& row : rows) {
        QCOMPARE(row.table, table);
        // The user is recorded upper-cased, and a null patient counts as 0.
        QCOMPARE(row.user, therapist);
        QCOMPARE(row.role, QStringLiteral("LUDORA_THERAPIST"));
        QCOMPARE(row.patient.isNull() ? 0 : row.patient.toInt(), patient);
    }
    QCOMPARE(rows[0].key, key);
    // An insert: the values given; a change: only what changed, before and after; a delete: the whole row.
    QCOMPARE(rows[0].before.size(), 0);
    QCOMPARE(valueIn(rows[0].after, column), text(before));
    QCOMPARE(rows[1].before.size(), 1);
    QCOMPARE(rows[1].after.size(), 1);
    QCOMPARE(valueIn(rows[1].before, column), text(before));
    QCOMPARE(valueIn(rows[1].after, column), text(after));
    QCOMPARE(valueIn(rows[2].before, column), text(after));
    QCOMPARE(rows[2].after.size(), 0);
    QCOMPARE(rows[2].key, table == u"BRINQUEDO_NA_CONSULTA" ? QStringLiteral("8|50") : key);
}

void TestHistorySchema::aBareConnectionIsRecordedToo()
{
    const qint64 mark = historyMark(direct);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1");
    const QList<HistoryRow> rows = historySince(direct, mark);
    QCOMPARE(rows.size(), 1);
    // A connection with no role is recorded too, with its user, the test executable's path and a
    // client address.
    QCOMPARE(rows[0].user, TempDatabase::login().user.toUpper());
    QCOMPARE(rows[0].program, QCoreApplication::applicationFilePath());
    QVERIFY2(!rows[0].address.isEmpty(), "the client's address is kept");
    QCOMPARE(valueIn(rows[0].before, "NOME"), std::optional<QString>("Ana"));
    QCOMPARE(valueIn(rows[0].after, "NOME"), std::optional<QString>("Ana Lima"));
    // MOMENTO must be no earlier than a minute before the update; the minute allows for small
    // clock differences.
    QVERIFY(
        direct.select(QStringLiteral("select MOMENTO from %1 where ID > %2").arg(history::kTable).arg(mark))
            .rows.value(0)
            .value(0)
            .toDateTime() >= before);
}

void TestHistorySchema::memosKeptWholeAndChangesOfNothingLeaveNothing_data()
{
    // Values are kept as text up to 8000 characters, else in a blob: notes on either side of the edge,
    // alone in a change ("OBSERVACOES 7980:" takes 20) or with the session's date ("DATA 10:2024-03-01"
    // another 19), and notes far longer.
    QTest::addColumn<int>("length");
    // Using the numbers above: 20 + 7980 = 8000 still fits alone, while 7981 does not; with the
    // date, 20 + 19 + 7961 = 8000 fits, while 7962 does not. 70000 is far past both edges.
    for (const int length : {7961, 7962, 7980, 7981, 70000})
        QTest::addRow("%d characters", length) << length;
}

void TestHistorySchema::memosKeptWholeAndChangesOfNothingLeaveNothing()
{
    QFETCH(int, length);
    // Line breaks, text that looks like the history's own lines, and a long memo come back exactly.
    QString notes = QStringLiteral("primeira linha\nNOTA 3:abc\n-\n\n");
    // Pads the lines above with 'x' and ends with a newline, so notes is exactly length
    // characters.
    notes += QString(length - notes.size() - 1, u'x') + u'\n';
    const qint64 mark = historyMark(direct);
    m_therapist.execute("UPDATE CONSULTA SET OBSERVACOES = :OBS WHERE ID = 50", {{"OBS", notes}});
    // Saving the same notes while assigning DATA to itself changes nothing, so it must leave no
    // row.
    m_therapist.execute("UPDATE CONSULTA SET OBSERVACOES = :OBS, DATA = DATA WHERE ID = 50",
                        {{"OBS", notes}});
    // Notes too long for the text move the change's values to a blob: the other fields go with them.
    m_therapist.execute("UPDATE CONSULTA SET OBSERVACOES = NULL, DATA = '2024-05-06' WHERE ID = 50");
    const QList<HistoryRow> rows = historySince(direct, mark);
    QCOMPARE(rows.size(), 2); // the save that changed nothing left nothing
    QCOMPARE(valueIn(rows[0].before, "OBSERVACOES"), std::optional<QString>());
    QCOMPARE(valueIn(rows[0].after, "OBSERVACOES"), std::optional<QString>(notes));
    QCOMPARE(valueIn(rows[1].before, "OBSERVACOES"), std::optional<QString>(notes));
    QCOMPARE(valueIn(rows[1].before, "DATA"), std::optional<QString>("2024-03-01"));
    QCOMPARE(rows[1].after.size(), 2);
    QCOMPARE(valueIn(rows[1].after, "OBSERVACOES"), std::optional<QString>());
    QCOMPARE(valueIn(rows[1].after, "DATA"), std::optional<QString>("2024-05-06"));
}

void TestHistorySchema::aRolledBackChangeLeavesNoHistory()
{
    const qint64 mark = historyMark(direct);
    QVERIFY_THROWS_EXCEPTION(
        fb::Error, m_therapist.executeTogether({{"UPDATE PACIENTE SET NOME = 'Outra' WHERE ID = 1", {}},
                                                {"INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (50, "
                                                 "'2024-01-01', 1)",
                                                 {}}}));
    QCOMPARE(historySince(direct, mark).size(), 0);
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Ana'"), 1);
}

void TestHistorySchema::noRoleMayChangeOrRemoveHistory_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("statement");
    const QString table = history::kTable, view = history::kReadableView;
    // UPDATE, DELETE and INSERT, each aimed at the table and at the view for every role: 3 roles ×
    // 2 targets × 3 statements gives 18 rows, each tagged by role, target and the statement's
    // first word.
    const QStringList statements{
        QStringLiteral("UPDATE %1 SET USUARIO = 'NINGUEM'"), QStringLiteral("DELETE FROM %1"),
        QStringLiteral("INSERT INTO %1 (ID, MOMENTO, USUARIO, TRANSACAO, TABELA, CHAVE, "
                       "ACAO) VALUES (-1, CURRENT_TIMESTAMP, 'X', 0, 'X', 'X', 'I')")};
    const std::pair<TempDatabase::Account, const char*> roles[] = {
        {TempDatabase::Account::Therapist, "LUDORA_THERAPIST"},
        {TempDatabase::Account::Reception, "LUDORA_RECEPTION"},
        {TempDatabase::Account::Administrator, "LUDORA_ADMIN"},
    };
    for (const auto& [account, role] : roles)
        for (const QString& on : {table, view})
            for (const QString& s : statements)
                QTest::addRow("%s %s %s", role, qPrintable(on), qPrintable(s.section(u' ', 0, 0)))
                    << int(account) << QString::fromLatin1(role) << s.arg(on);
    // The server's administrator holds every privilege; the guard refuses all the same.
    for (const QString& s : statements.mid(0, 2))
        QTest::addRow("server administrator %s", qPrintable(s.section(u' ', 0, 0)))
            << -1 << QString() << s.arg(table);
}

void TestHistorySchema::noRoleMayChangeOrRemoveHistory()
{
    QFETCH(int, account);
    QFETCH(QString, role);
    QFETCH(QString, statement);
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1"); // a row to aim at
    const qint64 rows = scalar(QStringLiteral("select count(*) from %1").arg(history::kTable));
    // The distinct-user count catches an UPDATE that went through even though the row count is
    // unchanged.
    const qint64 users =
        scalar(QStringLiteral("select count(distinct USUARIO) from %1").arg(history::kTable));
    fb::Connection c;
    c.attach(db->connectString(),
             account < 0 ? TempDatabase::login() : withRole(TempDatabase::Account(account), role));
    QVERIFY_THROWS_EXCEPTION(fb::Error, c.execute(statement));
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1").arg(history::kTable)), rows);
    QCOMPARE(scalar(QStringLiteral("select count(distinct USUARIO) from %1").arg(history::kTable)), users);
}

void TestHistorySchema::eachRoleReadsTheHistoryOfWhatItMayRead()
{
    const qint64 mark = historyMark(direct);
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1");
    direct.execute("UPDATE CONSULTA SET OBSERVACOES = 'Segredo' WHERE ID = 50");
    direct.execute("UPDATE BRINQUEDO SET BRINQUEDO = 'Bolinha' WHERE ID = 7");
    const auto tablesSeen = [&](TempDatabase::Account account, const QString& role) {
        fb::Connection c;
        c.attach(db->connectString(), withRole(account, role));
        QStringList tables;
        for (const fb::Row& row :
             c.select(QStringLiteral("select trim(TABELA) from %1 where ID > :M order by ID")
                          .arg(history::kReadableView),
                      {{"M", mark}})
                 .rows)
            tables << row.value(0).toString();
        // The table itself is the triggers' and the server administrator's alone.
        bool refused = false;
        // If the table can be read, a marker is added to the list, so the comparison below fails.
        try {
            c.select(QStringLiteral("select count(*) from %1").arg(history::kTable));
        } catch (const fb::Error&) {
            refused = true;
        }
        if (!refused)
            tables << QStringLiteral("(the table itself)");
        return tables;
    };
    // Each role sees, through the view, only the history of the tables it may read, in ID order.
    QCOMPARE(tablesSeen(TempDatabase::Account::Therapist, "LUDORA_THERAPIST"),
             QStringList({"PACIENTE", "CONSULTA", "BRINQUEDO"}));
    QCOMPARE(tablesSeen(TempDatabase::Account::Reception, "LUDORA_RECEPTION"),
             QStringList({"PACIENTE", "BRINQUEDO"}));
    QCOMPARE(tablesSeen(TempDatabase::Account::Administrator, "LUDORA_ADMIN"), QStringList({"BRINQUEDO"}));
}

void TestHistorySchema::theUpgradeFollowsTheSchema()
{
    QVERIFY(history::historyUpToDate(direct));
    history::ensureHistory(direct); // nothing to do
    QVERIFY(history::historyUpToDate(direct));

    direct.execute("ALTER TABLE IRMAO ADD APELIDO VARCHAR(20)");
    // A new column makes the history out of date until ensureHistory rebuilds it; the new column
    // then appears in an insert's values.
    QVERIFY(!history::historyUpToDate(direct));
    history::ensureHistory(direct);
    QVERIFY(history::historyUpToDate(direct));
    const qint64 mark = historyMark(direct);
    m_therapist.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO, APELIDO) VALUES (901, 1, 'Rui', "
                        "'2012-02-03', 'Ruizinho')");
    QCOMPARE(valueIn(historySince(direct, mark).value(0).after, "APELIDO"),
             std::optional<QString>("Ruizinho"));

    // An inactive trigger also counts as out of date, and ensureHistory restores it.
    direct.execute("ALTER TRIGGER AUD_CONSULTA INACTIVE");
    QVERIFY(!history::historyUpToDate(direct));
    history::ensureHistory(direct);
    QVERIFY(history::historyUpToDate(direct));
    // A column goes once its table's trigger has gone; the upgrade then makes the trigger anew.
    direct.execute("DROP TRIGGER AUD_IRMAO");
    direct.execute("ALTER TABLE IRMAO DROP APELIDO");
    history::ensureHistory(direct);
    QVERIFY(history::historyUpToDate(direct));
}

void TestHistorySchema::anOldDatabaseGetsItsHistoryFromAnAdministrator()
{
    // The file is named Tdm::kDatabaseFileName and lives in old.folder(), where each Tdm below is
    // opened.
    TempDatabase old(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    {
        fb::Connection c;
        c.attach(old.connectString(), TempDatabase::login());
        dropHistory(c);
        QVERIFY(!history::historyUpToDate(c));
    }
    // Builds a module on the old database, logs in as account, connects, and reports whether the
    // history is up to date.
    const auto connectAs = [&](TempDatabase::Account account) {
        Tdm module(old.folder());
        const fb::Login login = TempDatabase::account(account);
        module.loginSettings().useLogin(login.user, login.password);
        module.Connect();
        return history::historyUpToDate(TdmAccess::connection(module).connection());
    };
    QVERIFY(!connectAs(TempDatabase::Account::Therapist)); // goes on without it until an administrator comes
    QVERIFY(connectAs(TempDatabase::Account::TherapistAdministrator));
    fb::Connection therapist;
    therapist.attach(old.connectString(),
                     withRole(TempDatabase::Account::Therapist, QStringLiteral("LUDORA_THERAPIST")));
    therapist.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'Calmo')");
    // The history was dropped, so the insert's row is the only one the view shows.
    QCOMPARE(therapist.select(QStringLiteral("select count(*) from %1").arg(history::kReadableView))
                 .rows.value(0)
                 .value(0)
                 .toLongLong(),
             1);
}

void TestHistorySchema::theRolesBringTheHistoryTheyRead()
{
    // Tools that give a database its roles without the program's upgrade (the demo data, the benchmarks).
    TempDatabase old(TempDatabase::Schema::Full);
    fb::Connection c;
    c.attach(old.connectString(), TempDatabase::login());
    dropHistory(c);
    // ensureAccess alone must also bring back the history dropped above.
    accounts::ensureAccess(c);
    QVERIFY(accounts::accessUpToDate(c));
    QVERIFY(history::historyUpToDate(c));
}

QTEST_GUILESS_MAIN(TestHistorySchema)
#include "tst_historyschema.moc"
