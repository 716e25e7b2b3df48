/*
 * Tests the sessions part of the data module against a real database. init builds a fresh module
 * with two patients and two toys before each test, and sessions are written straight through the
 * direct connection. Each test then drives qryPaciente, qryConsulta and qryBrinquedoNaConsulta and
 * checks both the datasets' state and what reached the tables. Opening qryPaciente brings up the
 * session and toy datasets, and the toys follow the current session through the CONSULTA
 * parameter. The fixture's answerYes sets the reply to confirmation prompts, answersAsked records
 * the prompts, and notes.calls logs the requests and cancels made when loading notes.
 */
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "tests/data/datamodulefixture.h"

#include <QTest>

// Qt Test runs initTestCase once, then calls init and cleanup around each private test slot in
// turn.
class TestSessions : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropDataModule(); }

    void newSessionTakesTodayAndNow();
    void sessionsByDateThenTime();
    void deleteAsksFirst();
    void toyOnNewSessionSavesTheSessionFirst();
    void pendingToySavedForItsSession();
    void blankToyRowDisappears();
    void sameToyTwiceRefusedByServer();
    void patientWithoutSessionsHasNoToys();
    void toyWithErasedSessionDateNotAdded();
    void notesRefreshFollowsTheRows();

private:
    // Writes a session directly rather than through the datasets, so each test picks the ids, days
    // and times its checks depend on.
    void addSession(int id, int patient, const QDate& day, const QVariant& time);
    // Sets the toy by its name through NomeBrinquedo. The stored BRINQUEDO id is what the tests
    // then check: 1 for Bola and 2 for Massinha, as inserted in init.
    void chooseToy(const QString& toy);
};

void TestSessions::init()
{
    // The rows below are written after the module exists but before any dataset is opened, so
    // opening qryPaciente reads them.
    newDataModule();
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (1, 'Bola')");
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (2, 'Massinha')");
}

void TestSessions::addSession(int id, int patient, const QDate& day, const QVariant& time)
{
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE) VALUES (:ID, :D, :H, :P)",
                   {{"ID", id}, {"D", day}, {"H", time}, {"P", patient}});
}

void TestSessions::chooseToy(const QString& toy)
{
    dm->qryBrinquedoNaConsulta.fieldByName("NomeBrinquedo")->setValue(toy);
}

void TestSessions::newSessionTakesTodayAndNow()
{
    // One session tomorrow and one yesterday, so the new row's place in the date order can be
    // checked.
    addSession(1, 1, kNow.date().addDays(1), QTime(9, 0));
    addSession(2, 1, kNow.date().addDays(-1), QTime(9, 0));
    dm->qryPaciente.open();
    // Appending on the open patient gives a new row defaulted to kNow's date and time and to the
    // current patient, 1.
    dm->qryConsulta.append();
    QCOMPARE(dm->qryConsulta.fieldByName("DATA")->asDate(), kNow.date());
    QCOMPARE(dm->qryConsulta.fieldByName("HORA")->asTime(), kNow.time());
    QCOMPARE(dm->qryConsulta.fieldByName("PACIENTE")->asInteger(), 1);
    dm->qryConsulta.first(); // left without changes: saved with its defaults
    // Moving away saved the untouched new row, so three sessions exist and the new one drew the
    // number 1001.
    QCOMPARE(scalar("select count(*) from CONSULTA"), 3);
    QCOMPARE(scalar("select ID from CONSULTA where DATA = '2026-03-10'"), 1001);
    QCOMPARE(dm->qryConsulta.fieldByName("ID")->displayText(1), "1001"); // between yesterday and tomorrow
}

void TestSessions::sessionsByDateThenTime()
{
    const QDate day(2025, 5, 5);
    addSession(1, 1, day, QTime(15, 0));
    addSession(2, 1, day, QTime(9, 0));
    addSession(3, 1, day.addDays(-1), QTime(18, 0));
    addSession(4, 1, day, QTime(11, 0));
    dm->qryPaciente.open();
    dm->qryConsulta.locate("ID", 4);
    // Clearing the time of session 4 and saving re-sorts it. An empty time goes before 9:00 on the
    // same day, so the list becomes 3 (the day before), 4, 2, 1, and session 4 stays current.
    dm->qryConsulta.fieldByName("HORA")->clear();
    dm->qryConsulta.post();
    QStringList order;
    for (int r = 0; r < dm->qryConsulta.rowCount(); ++r)
        order << dm->qryConsulta.fieldByName("ID")->displayText(r);
    QCOMPARE(order, (QStringList{"3", "4", "2", "1"}));
    QCOMPARE(dm->qryConsulta.fieldByName("ID")->asInteger(), 4);
}

void TestSessions::deleteAsksFirst()
{
    addSession(1, 1, QDate(2025, 5, 5), QTime(9, 0));
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (1, 1)");
    dm->qryPaciente.open();
    // Answered no, remove throws ds::Abort and leaves both the session and its toy in place, while
    // the question is still recorded.
    answerYes = false;
    QVERIFY_THROWS_EXCEPTION(ds::Abort, dm->qryConsulta.remove());
    QCOMPARE(answersAsked, QStringList{"Delete session?"});
    QCOMPARE(dm->qryConsulta.rowCount(), 1);
    QCOMPARE(dm->qryBrinquedoNaConsulta.rowCount(), 1);
    answerYes = true;
    dm->qryConsulta.remove();
    QCOMPARE(scalar("select count(*) from CONSULTA"), 0);
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA"), 0); // the toys go with their session
}

void TestSessions::toyOnNewSessionSavesTheSessionFirst()
{
    dm->qryPaciente.open();
    dm->qryConsulta.append();
    // Appending a toy while the session is a new unsaved row first posts the session, which
    // returns it to Browse with ID 1001. The toy query's CONSULTA parameter and the new toy row
    // then point at that session, so the toy has a stored session to belong to.
    dm->qryBrinquedoNaConsulta.append();
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Browse);
    QCOMPARE(dm->qryConsulta.fieldByName("ID")->asInteger(), 1001);
    QCOMPARE(dm->qryBrinquedoNaConsulta.param("CONSULTA").toInt(), 1001);
    QCOMPARE(dm->qryBrinquedoNaConsulta.fieldByName("CONSULTA")->asInteger(), 1001);
    chooseToy("Bola");
    dm->qryBrinquedoNaConsulta.post();
    QCOMPARE(scalar("select CONSULTA from BRINQUEDO_NA_CONSULTA where BRINQUEDO = 1"), 1001);
}

void TestSessions::pendingToySavedForItsSession()
{
    addSession(1, 1, QDate(2025, 5, 5), QTime(9, 0));
    addSession(2, 1, QDate(2025, 5, 12), QTime(9, 0));
    dm->qryPaciente.open();
    dm->qryBrinquedoNaConsulta.append();
    chooseToy("Massinha");
    // Moving to the next session while a toy row is pending saves the toy under the session it was
    // typed for (1). The toy query then follows session 2, which has no toys.
    dm->qryConsulta.next();
    QCOMPARE(scalar("select CONSULTA from BRINQUEDO_NA_CONSULTA where BRINQUEDO = 2"), 1);
    QCOMPARE(dm->qryBrinquedoNaConsulta.param("CONSULTA").toInt(), 2);
    QCOMPARE(dm->qryBrinquedoNaConsulta.rowCount(), 0);
}

void TestSessions::blankToyRowDisappears()
{
    addSession(1, 1, QDate(2025, 5, 5), QTime(9, 0));
    dm->qryPaciente.open();
    // A toy row appended and posted with nothing chosen is dropped rather than written.
    dm->qryBrinquedoNaConsulta.append();
    dm->qryBrinquedoNaConsulta.post();
    QCOMPARE(dm->qryBrinquedoNaConsulta.rowCount(), 0);
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA"), 0);
}

void TestSessions::sameToyTwiceRefusedByServer()
{
    addSession(1, 1, QDate(2025, 5, 5), QTime(9, 0));
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (1, 1)");
    dm->qryPaciente.open();
    // Only the server's primary key catches the duplicate. The error carries a message for the
    // user, the detail keeps the server text naming the constraint, and the toy row stays in
    // Insert so the choice can be changed.
    dm->qryBrinquedoNaConsulta.append();
    chooseToy("Bola");
    try {
        dm->qryBrinquedoNaConsulta.post();
        QFAIL("the same toy was recorded twice");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), "This toy is already recorded for this session.");
        QVERIFY2(e.detail().contains("PK_BRINQUEDO_NA_CONSULTA"), qPrintable(e.detail()));
    }
    QCOMPARE(dm->qryBrinquedoNaConsulta.state(), ds::DataSet::State::Insert);
}

void TestSessions::patientWithoutSessionsHasNoToys()
{
    dm->qryPaciente.open();
    QVERIFY(dm->qryBrinquedoNaConsulta.isActive());
    // With no sessions at all, the toy query is still open, with its CONSULTA parameter reading 0
    // and no rows.
    QCOMPARE(dm->qryBrinquedoNaConsulta.param("CONSULTA").toInt(), 0);
    QCOMPARE(dm->qryBrinquedoNaConsulta.rowCount(), 0);
    // A toy with no session at all is never stored.
    dm->qryBrinquedoNaConsulta.append();
    chooseToy("Bola");
    QVERIFY_THROWS_EXCEPTION(ds::DatabaseError, dm->qryBrinquedoNaConsulta.post());
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA"), 0);
}

void TestSessions::toyWithErasedSessionDateNotAdded()
{
    dm->qryPaciente.open();
    dm->qryConsulta.append();
    // The new session's date is erased. Appending a toy must first save the session, which fails
    // the required check (the message uses the field's label DATE), so the toy append is refused
    // and the session stays in Insert for correction.
    dm->qryConsulta.fieldByName("DATA")->clear();
    try {
        dm->qryBrinquedoNaConsulta.append();
        QFAIL("a toy was added to a session that cannot be saved");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), "Field 'DATE' must have a value");
    }
    QCOMPARE(dm->qryBrinquedoNaConsulta.state(), ds::DataSet::State::Browse);
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Insert);
}

void TestSessions::notesRefreshFollowsTheRows()
{
    addSession(1, 1, QDate(2025, 5, 5), QTime(9, 0));
    addSession(2, 1, QDate(2025, 5, 12), QTime(9, 0));
    dm->qryPaciente.open();
    QCOMPARE(notes.calls, (QStringList{"request", "request", "request", "request"})); // four lists with notes
    notes.calls.clear();
    // Changing the current session cancels the pending notes load and requests the notes of the
    // new row.
    dm->qryConsulta.next();
    QCOMPARE(notes.calls, (QStringList{"cancel", "request"}));
    notes.calls.clear();
    dm->qryHistorico.append(); // the case history has no notes memo
    QCOMPARE(notes.calls, QStringList{});
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
