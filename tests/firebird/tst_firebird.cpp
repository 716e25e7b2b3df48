/*
 * Exercises the fb client layer against a throwaway server database: first the pure helpers
 * (named-to-positional SQL, Windows-1252 coding, server day numbers), then a live fb::Connection
 * in each test. Each live test builds a TempDatabase, attaches a Connection through the attached
 * helper, and checks several things: results of execute and select, fb::Error messages, the
 * prepared-statement cache, deferred blob references, shared read transactions and generator
 * draws. The last test sends the connection through a TcpRelay that can silently drop traffic, to
 * check the slow-call and lost-link handlers. QTest runs each private slot in turn, and each
 * *_data slot feeds rows to the slot of the same name.
 */
#include "lib/firebird/connection.h"
#include "lib/firebird/dates.h"
#include "lib/firebird/error.h"
#include "lib/firebird/namedparams.h"
#include "lib/firebird/win1252.h"
#include "tests/support/tcprelay.h"
#include "tests/support/tempdatabase.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

class TestFirebird : public QObject
{
    Q_OBJECT

private slots:
    void namedParameters_data();
    void namedParameters();
    void win1252RoundTripsEveryByte();
    void serverDates();

    void textRoundTrip_data();
    void textRoundTrip();
    void characterOutsideWin1252IsRefused();
    void memoRoundTripsWhole();
    void repeatedParameterAndOldValues();
    void missingParameterIsAnError();
    void tooLongTextReportsServerTruncation();
    void preparedStatementsAreReused();
    void statementCacheIsBounded();
    void deferredBlobIsReadThroughItsRow();
    void deferredBlobsReadBackTheirOwnRows_data();
    void deferredBlobsReadBackTheirOwnRows();
    void sharedReadsUseOneTransaction();
    void generatorDrawsAreCommittedOnTheirOwn();
    void serverErrorsCarryServerText();
    void wrongPasswordGivesServerText();
    void stoppedServerGivesClientText();
    void datesAndTimesRoundTrip();
    void schemaChangeSeenByLaterStatements();
    void silentServerIsWaitedForWithoutFreezing_data();
    void silentServerIsWaitedForWithoutFreezing();
};

// Each row gives named SQL, the positional SQL expected back, and the parameter names in order of
// appearance. Colons inside string literals, quoted identifiers and comments are not parameters,
// and a repeated name is listed once for each use.
void TestFirebird::namedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << "select * from T where A = :A and B = :OLD_B"
                           << "select * from T where A = ? and B = ?" << QStringList{"A", "OLD_B"};
    QTest::newRow("repeat") << "update T set X = :ID where ID = :ID"
                            << "update T set X = ? where ID = ?" << QStringList{"ID", "ID"};
    QTest::newRow("quoted string") << "select ':NOPE', 'it''s :NO' from T where A=:A"
                                   << "select ':NOPE', 'it''s :NO' from T where A=?" << QStringList{"A"};
    QTest::newRow("quoted identifier") << "select \"a:B\" from T where C = :C"
                                       << "select \"a:B\" from T where C = ?" << QStringList{"C"};
    QTest::newRow("comments") << "select 1 /* :X */ from T -- :Y\nwhere Z = :Z"
                              << "select 1 /* :X */ from T -- :Y\nwhere Z = ?" << QStringList{"Z"};
    // Here the colon is followed by a digit, so the text stays as written and no name is
    // collected.
    QTest::newRow("no name after colon") << "select a[1:2] from T"
                                         << "select a[1:2] from T" << QStringList{};
}

void TestFirebird::namedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    const fb::PositionalSql p = fb::toPositional(sql);
    QCOMPARE(p.sql, expected);
    QCOMPARE(p.names, names);
}

void TestFirebird::win1252RoundTripsEveryByte()
{
    QByteArray all;
    // Collects every byte value except the five in 0x80–0x9F that Windows-1252 leaves unassigned,
    // so decoding and then encoding must give back the same bytes.
    for (int b = 0; b < 256; ++b)
        if (b < 0x80 || b > 0x9F || !QList<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}.contains(b))
            all.append(char(b));
    QCOMPARE(fb::encodeWin1252(fb::decodeWin1252(all)), all);
    QCOMPARE(fb::decodeWin1252(QByteArray("\x80\x93\x94")), QStringLiteral("€“”"));
}

void TestFirebird::serverDates()
{
    // Server dates count days with 1858-11-17 as day 0. 1899-12-30 is 15018 days later, and day -1
    // is 1858-11-16, so negative numbers count backwards.
    QCOMPARE(fb::toServerDate(QDate(1858, 11, 17)), 0);
    QCOMPARE(fb::toServerDate(QDate(1899, 12, 30)), 15018);
    QCOMPARE(fb::fromServerDate(-1), QDate(1858, 11, 16));
    QCOMPARE(fb::fromServerDate(fb::toServerDate(QDate(2026, 12, 16))), QDate(2026, 12, 16));
}

namespace {

// Attaches c to db with the temporary database's login and hands c back, so a test can attach in
// one line; a failed attach comes out as fb::Error.
fb::Connection& attached(TempDatabase& db, fb::Connection& c)
{
    c.attach(db.connectString(), TempDatabase::login());
    return c;
}

} // namespace

void TestFirebird::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    // Accented letters, symbols whose Windows-1252 bytes lie in 0x80–0x9F, and the empty string,
    // which must come back empty.
    QTest::newRow("accents") << QStringLiteral("João Conceição Ávila — àéîõü ÇÑ");
    QTest::newRow("symbols") << QStringLiteral("€ ‰ “aspas” ‘x’ •");
    QTest::newRow("empty") << QString("");
}

void TestFirebird::textRoundTrip()
{
    QFETCH(QString, text);
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    c.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (:ID, :NOME)", {{"ID", 1}, {"NOME", text}});
    // The parameter is given as "id" while the SQL says :ID, so the test passes only if names are
    // matched without regard to case.
    const fb::ResultSet rs = c.select("select NOME from ESCOLA where ID = :ID", {{"id", 1}});
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), text);
    // The server sees the same characters: its own UPPER agrees with ours.
    const fb::ResultSet upper = c.select("select UPPER(NOME) from ESCOLA");
    QCOMPARE(upper.rows[0][0].toString(), text.toUpper());
}

void TestFirebird::characterOutsideWin1252IsRefused()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    try {
        // 学 has no Windows-1252 byte, so the statement must be refused with a message that names
        // both the character and the charset.
        c.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (1, :NOME)", {{"NOME", QStringLiteral("Escola 学")}});
        QFAIL("a character outside Windows-1252 was accepted");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("学")), qPrintable(e.message()));
        QVERIFY(e.message().contains("Windows-1252"));
    }
    // A count of 0 shows the refused insert left no row behind.
    QCOMPARE(c.select("select count(*) from ESCOLA").rows[0][0].toInt(), 0);
}

void TestFirebird::memoRoundTripsWhole()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    QString memo;
    // Repeats a line containing non-ASCII letters until the text reaches 100000 characters, then
    // cuts it to exactly that length.
    for (int i = 0; memo.size() < 100000; ++i)
        memo += QStringLiteral("Sessão %1: brincou com o boneco; ação e reação.\n").arg(i);
    memo.truncate(100000);
    // The session below names patient 1, so that patient is inserted first.
    c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (1, 'A', '2020-01-01', "
              "'2021-01-01', 'A')");
    c.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (:ID, :DATA, 1, :OBS)",
              {{"ID", 5}, {"DATA", QDate(2021, 3, 4)}, {"OBS", memo}});
    const QString back = c.select("select OBSERVACOES from CONSULTA").rows[0][0].toString();
    QCOMPARE(back.size(), memo.size());
    QCOMPARE(back, memo);
}

void TestFirebird::repeatedParameterAndOldValues()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (:ID, :CARATER)", {{"ID", 7}, {"CARATER", "x"}});
    // :ID appears twice, in SET and in WHERE, and both uses take 8; :OLD_ID carries the key the
    // row had. changed is the number of rows the update touched.
    const qint64 changed =
        c.execute("UPDATE CARATER SET ID = :ID, CARATER = :CARATER WHERE ID = :OLD_ID AND :ID > 0",
                  {{"ID", 8}, {"CARATER", "y"}, {"OLD_ID", 7}});
    QCOMPARE(changed, 1);
    const fb::ResultSet rs = c.select("select ID, CARATER from CARATER");
    QCOMPARE(rs.rows[0][0].toLongLong(), 8);
    QCOMPARE(rs.rows[0][1].toString(), "y");
    // indexOf finds a column by name without regard to case: "carater" gives 1, the second column.
    QCOMPARE(rs.indexOf("carater"), 1);
}

void TestFirebird::missingParameterIsAnError()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    try {
        // No value is given for :ID, so select must throw, with a message that names the missing
        // parameter.
        c.select("select * from CARATER where ID = :ID");
        QFAIL("no error");
    } catch (const fb::Error& e) {
        QVERIFY(e.message().contains(":ID"));
    }
}

void TestFirebird::tooLongTextReportsServerTruncation()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    try {
        // 21 characters must fail with the server's truncation error, while the 20-character
        // insert below must succeed.
        c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, :C)", {{"C", QString(21, u'x')}});
        QFAIL("a 21-character text went into a 20-character column");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains("truncation"), qPrintable(e.message()));
    }
    c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, :C)", {{"C", QString(20, u'x')}});
}

void TestFirebird::preparedStatementsAreReused()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    // Five inserts with the same SQL text but different IDs share one prepared statement; the
    // select, with different text, adds a second.
    for (int i = 0; i < 5; ++i)
        c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (:ID, 'c')", {{"ID", i}});
    QCOMPARE(c.preparedStatementCount(), 1);
    c.select("select * from CARATER");
    QCOMPARE(c.preparedStatementCount(), 2);
}

void TestFirebird::statementCacheIsBounded()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    c.setStatementLimit(3);
    // Each n gives a different SQL text; the lambda returns the single value, or 0 if no row came
    // back.
    auto one = [&](int n) {
        return c.select(QStringLiteral("select %1 from RDB$DATABASE").arg(n)).rows.value(0).value(0).toInt();
    };
    for (int n = 0; n < 5; ++n)
        QCOMPARE(one(n), n);
    // Five distinct texts under a limit of three leave three prepared.
    QCOMPARE(c.preparedStatementCount(), 3);
    QCOMPARE(one(0), 0); // let go before, prepared again
    QCOMPARE(c.preparedStatementCount(), 3);
    // Lowering the limit drops statements at once, down to 2. Later queries still return their
    // values, whether their statement was kept or prepared again.
    c.setStatementLimit(2);
    QCOMPARE(c.preparedStatementCount(), 2);
    QCOMPARE(one(0), 0);
    QCOMPARE(one(4), 4);
}

namespace {

// Builds the same 100000-character note as the memo test, for the deferred-blob tests.
QString longNote()
{
    QString memo;
    for (int i = 0; memo.size() < 100000; ++i)
        memo += QStringLiteral("Sessão %1: brincou com o boneco; ação e reação.\n").arg(i);
    memo.truncate(100000);
    return memo;
}

void addSessions(fb::Connection& c, const QString& note)
{
    c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (1, 'A', '2020-01-01', "
              "'2021-01-01', 'A')");
    // Session 5 gets the long note, 6 a NULL and 7 the short text "7", so one result holds a long
    // blob, a null and a short blob.
    for (int id : {5, 6, 7})
        c.execute(
            "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (:ID, '2021-03-04', 1, :OBS)",
            {{"ID", id}, {"OBS", id == 6 ? QVariant() : QVariant(id == 5 ? note : QStringLiteral("7"))}});
}

} // namespace

void TestFirebird::deferredBlobIsReadThroughItsRow()
{
    TempDatabase db;
    fb::Connection c;
    fb::Connection other;
    attached(db, c);
    attached(db, other);
    const QString note = longNote();
    addSessions(c, note);
    // With Blobs::Deferred, each non-null blob comes back as a BlobRef to be read later through
    // readBlob; NULL stays a null variant.
    const fb::ResultSet rs = c.select("select * from CONSULTA order by ID", {}, fb::Blobs::Deferred);
    const int notes = rs.indexOf("OBSERVACOES");
    QVERIFY(fb::isBlobRef(rs.rows[0][notes]));
    QVERIFY(rs.rows[1][notes].isNull());
    // isText marks a text blob, so readBlob gives its value as a string.
    const auto ref = rs.rows[0][notes].value<fb::BlobRef>();
    QVERIFY(ref.isText());
    QCOMPARE(c.readBlob(ref).toString(), note);
    QCOMPARE(c.readBlob(rs.rows[2][notes].value<fb::BlobRef>()).toString(), "7");

    // Changed elsewhere since: a late read gives that row's text as it is now, deleted: none.
    other.execute("UPDATE CONSULTA SET OBSERVACOES = 'changed' WHERE ID = 5");
    // The ref is read through its row at the time of reading, so the other connection's committed
    // update shows. After the delete, readBlob returns a null variant.
    QCOMPARE(c.readBlob(ref).toString(), "changed");
    other.execute("DELETE FROM CONSULTA WHERE ID = 5");
    QVERIFY(c.readBlob(ref).isNull());
    // A deferred blob cannot stand as a parameter: it would write an empty text.
    QVERIFY_THROWS_EXCEPTION(fb::Error, c.execute("UPDATE CONSULTA SET OBSERVACOES = :T WHERE ID = 7",
                                                  {{"T", rs.rows[2][notes]}}));
}

// Each row gives a query, the OBSERVACOES texts expected row by row, and whether the first row's
// value arrives as a BlobRef; "<note>" stands for the long note. Where deferred is false, the
// value already arrives as text.
void TestFirebird::deferredBlobsReadBackTheirOwnRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("deferred");
    const QString note = QStringLiteral("<note>");
    QTest::newRow("whole table") << "select * from CONSULTA where ID in (5, 7)" << QStringList{note, "7"}
                                 << true;
    QTest::newRow("without the key") << "select OBSERVACOES from CONSULTA where ID = 5" << QStringList{note}
                                     << false;
    // The key of another use of the same table would find the wrong row.
    QTest::newRow("self join")
        << "select A.OBSERVACOES, B.ID from CONSULTA A join CONSULTA B on B.ID = A.ID + 2 "
           "where A.ID = 5"
        << QStringList{note} << false;
    QTest::newRow("union of one table") << "select OBSERVACOES, ID from CONSULTA where ID = 5 union all "
                                           "select OBSERVACOES, ID - 2 from CONSULTA where ID = 7"
                                        << QStringList{note, "7"} << false;
    // The second table's rows carry a key of the first table's kind.
    QTest::newRow("union of two tables") << "select OBSERVACOES, ID from CONSULTA where ID = 5 union all "
                                            "select OBSERVACOES, ID from REAVALIACAO"
                                         << QStringList{note, "reassessment"} << true;
}

void TestFirebird::deferredBlobsReadBackTheirOwnRows()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, texts);
    QFETCH(bool, deferred);
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    const QString note = longNote();
    addSessions(c, note);
    // This row has ID 5, like session 5, so a reference read against the wrong table would give
    // the long note rather than "reassessment".
    c.execute("INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (5, 1, '2021-05-06', "
              "'reassessment')");
    const fb::ResultSet rs = c.select(sql, {}, fb::Blobs::Deferred);
    const int column = rs.indexOf("OBSERVACOES");
    QCOMPARE(rs.rows.size(), texts.size());
    QCOMPARE(fb::isBlobRef(rs.rows[0][column]), deferred);
    for (int r = 0; r < texts.size(); ++r) {
        const QVariant value = rs.rows[r][column];
        // A BlobRef is read through readBlob and a plain value is taken as it is, so both paths
        // must produce the expected text.
        const QString text =
            fb::isBlobRef(value) ? c.readBlob(value.value<fb::BlobRef>()).toString() : value.toString();
        QCOMPARE(text, texts[r] == "<note>" ? note : texts[r]);
    }
}

void TestFirebird::sharedReadsUseOneTransaction()
{
    TempDatabase db;
    fb::Connection c;
    fb::Connection other;
    attached(db, c);
    attached(db, other);
    // Returns the server's id of the transaction the select ran in.
    auto transaction = [&] { return c.select("select CURRENT_TRANSACTION from RDB$DATABASE").rows[0][0]; };
    auto count = [&] { return c.select("select count(*) from CARATER").rows[0][0].toInt(); };
    QVariant shared;
    {
        // While reads exists, c's selects share one transaction; it ends when the object goes out
        // of scope.
        const fb::SharedReads reads(c);
        shared = transaction();
        other.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'a')");
        QCOMPARE(count(), 1); // committed just before: seen
        c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (2, 'b')");
        QCOMPARE(count(), 2); // writes keep their own transactions
        // A failing select does not end the shared transaction: the ids compared after it still
        // match.
        QVERIFY_THROWS_EXCEPTION(fb::Error, c.select("select * from NO_SUCH_TABLE"));
        {
            // A nested SharedReads joins the outer transaction instead of opening another.
            const fb::SharedReads nested(c);
            QCOMPARE(transaction(), shared);
        }
        QCOMPARE(transaction(), shared);
    }
    // After the outer scope ends, each select runs in a transaction of its own, so two calls in a
    // row give different ids.
    QVERIFY(transaction() != shared);
    QVERIFY(transaction() != transaction());
}

void TestFirebird::generatorDrawsAreCommittedOnTheirOwn()
{
    TempDatabase db;
    fb::Connection a;
    fb::Connection b;
    attached(db, a);
    attached(db, b);
    // Each draw is committed apart from other work, so a second connection sees the next value (1,
    // then 2); GEN_PACIENTE counts from 1 on its own.
    QCOMPARE(a.nextValue("GERADOR"), 1);
    QCOMPARE(b.nextValue("GERADOR"), 2);
    QCOMPARE(a.nextValue("GEN_PACIENTE"), 1);
    // A sequence name that carries more SQL must be refused with fb::Error.
    QVERIFY_THROWS_EXCEPTION(fb::Error, a.nextValue("GERADOR; drop table X"));
}

void TestFirebird::serverErrorsCarryServerText()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'a')");
    try {
        c.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'b')");
        QFAIL("duplicate key accepted");
    } catch (const fb::Error& e) {
        // The message must carry the server's constraint name, a negative SQL code and at least
        // one GDS status code.
        QVERIFY2(e.message().contains("PK_CARATER"), qPrintable(e.message()));
        QVERIFY(e.sqlCode() < 0);
        QVERIFY(!e.gdsCodes().isEmpty());
    }
    // The failed statement's transaction was rolled back: the connection goes on.
    QCOMPARE(c.select("select count(*) from CARATER").rows[0][0].toInt(), 1);
}

void TestFirebird::wrongPasswordGivesServerText()
{
    TempDatabase db;
    fb::Connection c;
    // Takes the temporary database's login and adds text to the password.
    fb::Login wrong = TempDatabase::login();
    wrong.password += QStringLiteral("-wrong");
    try {
        c.attach(db.connectString(), wrong);
        QFAIL("attached with a wrong password");
    } catch (const fb::Error& e) {
        QVERIFY2(e.message().contains("password", Qt::CaseInsensitive), qPrintable(e.message()));
        // The error text must not echo the password given.
        QVERIFY(!e.message().contains(wrong.password));
    }
    // A failed attach leaves the connection detached.
    QVERIFY(!c.isAttached());
}

void TestFirebird::stoppedServerGivesClientText()
{
    // Nothing listens on this port: the same failure as a stopped server.
    fb::Connection c;
    try {
        c.attach(QStringLiteral("localhost/3999:/tmp/none.fdb"), TempDatabase::login());
        QFAIL("attached to nothing");
    } catch (const fb::Error& e) {
        // The client's own text for a refused network request must come through.
        QVERIFY2(e.message().contains("network request", Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

void TestFirebird::datesAndTimesRoundTrip()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    // Covers 1899-12-30 and the leap day 2000-02-29. A null QVariant binds SQL NULL and reads back
    // as a null variant, as does SAIDA, which is never set.
    c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (1, 'A', :N, :C, 'A')",
              {{"N", QDate(1899, 12, 30)}, {"C", QDate(2026, 2, 28)}});
    c.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE) VALUES (1, :D, :H, 1)",
              {{"D", QDate(2000, 2, 29)}, {"H", QTime(23, 59, 58)}});
    c.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE) VALUES (2, :D, :H, 1)",
              {{"D", QDate(2000, 3, 1)}, {"H", QVariant()}});
    const auto p = c.select("select NASCIMENTO, CADASTRO, SAIDA from PACIENTE").rows[0];
    QCOMPARE(p[0].toDate(), QDate(1899, 12, 30));
    QCOMPARE(p[1].toDate(), QDate(2026, 2, 28));
    QVERIFY(p[2].isNull());
    const auto s = c.select("select DATA, HORA from CONSULTA order by ID").rows;
    QCOMPARE(s[0][0].toDate(), QDate(2000, 2, 29));
    QCOMPARE(s[0][1].toTime(), QTime(23, 59, 58));
    QVERIFY(s[1][1].isNull());
}

void TestFirebird::schemaChangeSeenByLaterStatements()
{
    TempDatabase db;
    fb::Connection c;
    attached(db, c);
    // Two columns before the ALTER.
    QCOMPARE(c.select("select * from CARATER").columns.size(), 2);
    c.execute("ALTER TABLE CARATER ADD EXTRA VARCHAR(5)");
    c.execute("INSERT INTO CARATER (ID, CARATER, EXTRA) VALUES (1, 'a', 'e')");
    // After attaching anew, select * must report the added column with its declared length 5 and
    // as nullable, while CARATER stays NOT NULL and names its table.
    c.detach();
    attached(db, c);
    const fb::ResultSet rs = c.select("select * from CARATER");
    QCOMPARE(rs.columns.size(), 3);
    QCOMPARE(rs.columns[2].length, 5);
    QVERIFY(rs.columns[2].nullable);
    QVERIFY(!rs.columns[1].nullable);
    QCOMPARE(rs.columns[1].relation, "CARATER");
}

// Each row names the call made over the silent link and whether the handler stops waiting. Stopped
// calls fail as ConnectionLost; an unstopped select completes once the relay passes traffic again.
void TestFirebird::silentServerIsWaitedForWithoutFreezing_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("stop"); // else the server answers again while the handler waits
    QTest::newRow("select, stopped: fails as a lost link") << "select" << true;
    QTest::newRow("write, stopped: fails as a lost link") << "execute" << true;
    QTest::newRow("attach, stopped: given up before the connect timeout") << "attach" << true;
    QTest::newRow("select, answered again: every row arrives") << "select" << false;
}

// A link that drops everything without a reset: the caller's thread is told after the patience and runs
// on (here: an event loop), and may stop waiting; the connection then comes back once the link does.
void TestFirebird::silentServerIsWaitedForWithoutFreezing()
{
    QFETCH(QString, call);
    QFETCH(bool, stop);
    TempDatabase db;
    TcpRelay relay;
    // The connect string points at the relay's port, so every packet to the server passes through
    // the relay.
    const QString throughRelay = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(db.filePath());
    fb::Connection c;
    int losses = 0;
    // losses counts how often the connection reports its link lost.
    c.setLostHandler([&] { ++losses; });
    int told = 0;
    QString refusedMeanwhile;
    // Runs once a call has gone 200 ms without an answer, while the call is still pending; the
    // SlowCall can be stopped or watched until it finishes.
    c.setSlowCallHandler(
        [&](fb::SlowCall& slow) {
            ++told;
            QVERIFY(!slow.isFinished());
            try {
                // A second call on the same connection from inside the handler must be refused;
                // its message is kept and checked after the call.
                c.select("select 1 from RDB$DATABASE"); // from the wait's own event loop
            } catch (const fb::Error& e) {
                refusedMeanwhile = e.message();
            }
            if (stop) {
                // stopWaiting makes the pending call fail at once instead of waiting on.
                slow.stopWaiting();
                return;
            }
            QEventLoop loop;
            // Otherwise the handler runs its own event loop until the call finishes. The relay is
            // restored 300 ms later, so the answer can arrive.
            connect(&slow, &fb::SlowCall::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(300, [&] { relay.restore(); });
            loop.exec();
            QVERIFY(slow.isFinished());
        },
        std::chrono::milliseconds(200));
    c.attach(throughRelay, TempDatabase::login());
    for (int id = 1; id <= 3; ++id)
        c.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (:ID, 'School')", {{"ID", id}});

    // In the attach case the connection is detached first, so that the attach itself is the call
    // that meets the silent link.
    if (call == "attach")
        c.detach();
    // blackhole drops traffic without resetting the link, so the client sees only silence.
    relay.blackhole();
    try {
        if (call == "attach") {
            c.attach(throughRelay, TempDatabase::login());
        } else if (call == "execute") {
            c.execute("UPDATE ESCOLA SET NOME = 'Renamed'");
        } else {
            const fb::ResultSet rs = c.select("select ID from ESCOLA order by ID");
            QCOMPARE(rs.rows.size(), 3);
            QCOMPARE(rs.rows[2][0].toInt(), 3);
        }
        // Reaching here means the call succeeded, which only the unstopped row may do.
        QVERIFY2(!stop, "the call went through a silent link");
    } catch (const fb::Error& e) {
        QVERIFY2(stop, e.what());
        QCOMPARE(e.kind(), fb::ErrorKind::ConnectionLost);
        // The lost handler fires once for a lost select or execute, and not at all for the attach,
        // which had no attachment to lose.
        QCOMPARE(losses, call == "attach" ? 0 : 1);
        if (call == "attach") // given up at once, not at the connect timeout
            QCOMPARE(e.message(), "The database server did not answer.");
    }
    // The handler ran exactly once for the one slow call.
    QCOMPARE(told, 1);
    QVERIFY(!refusedMeanwhile.isEmpty()); // never run beside the call under way

    relay.restore();
    // With the relay working again, a stopped connection attaches anew; the update must then reach
    // all three rows.
    if (stop)
        c.attach(throughRelay, TempDatabase::login());
    c.execute("UPDATE ESCOLA SET NOME = 'Renamed'");
    QCOMPARE(c.select("select count(*) from ESCOLA where NOME = 'Renamed'").rows[0][0].toInt(), 3);
}

QTEST_GUILESS_MAIN(TestFirebird)
#include "tst_firebird.moc"
