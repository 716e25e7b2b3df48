// Reading the history of a record and of a patient, the rows deleted, and bringing them back: a
// session whole with its toys and notes on the right patient, under a new number when its own is taken,
// never onto another patient; a deleted patient with the rows deleted with it.
#include "history/historyreport.h"
#include "history/journal.h"
#include "lib/dataset/error.h"
#include "tests/data/datamodulefixture.h"
#include "tests/history/historyrows.h"

#include <QTest>

// Each slot runs on a fresh data module that init builds and cleanup drops, over the database
// setUpDatabase prepares once; rows are written straight through `direct`, and the tests then read
// the history those writes left.
class TestJournal : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropDataModule(); }

    void aPatientsHistoryIsItsOwnAcrossANewNumber();
    void aListReadWithoutItsValuesNamesTheSameRecords();
    void aDeletedSessionComesBackWholeOnItsPatient();
    void aRowWhoseNumberWasTakenComesBackUnderANewOne();
    void nothingComesBackOntoAnotherPatient();
    void aDeletedPatientComesBackWithTheRowsDeletedWithIt();
    void theHistoryPrints();

private:
    // Each call hands back a new Journal from the data module, so a test can ask for one per
    // query; aListReadWithoutItsValuesNamesTheSameRecords keeps one as `reader` to fill entries
    // in.
    history::Journal journal() { return dm->History(); }
};

void TestJournal::init()
{
    newDataModule();
    addPatient(1, QStringLiteral("Ana"));
    addPatient(2, QStringLiteral("Bia"));
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (7, 'Bola')");
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (8, 'Boneca')");
    // The memo spans two lines, so the restore and change-text checks also prove that a line break
    // survives the round trip.
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (50, '2024-03-12', "
                   "'10:15:00', 1, :OBS)",
                   {{"OBS", QStringLiteral("Brincou de casinha.\nDesenhou a família.")}});
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (7, 50)");
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (8, 50)");
    dm->qryPaciente.open();
}

void TestJournal::aPatientsHistoryIsItsOwnAcrossANewNumber()
{
    direct.execute("UPDATE CONSULTA SET OBSERVACOES = 'Outra nota' WHERE ID = 50");
    // Renumbering Ana moves session 50 with her, so the expected list below shows a CONSULTA
    // change directly above the PACIENTE change that caused it.
    direct.execute("UPDATE PACIENTE SET ID = 5 WHERE ID = 1"); // the session follows the new number
    // Caio now holds number 1, so patientHistory(5) must pick Ana's rows by her own life, not by
    // the number 1 her early rows carry.
    addPatient(1, QStringLiteral("Caio"));                     // another child takes the old one
    direct.execute("UPDATE PACIENTE SET NOME = 'Caio Lima' WHERE ID = 1");

    const QList<history::Entry> ana = journal().patientHistory(5);
    QStringList seen;
    for (const history::Entry& e : ana)
        seen << QStringLiteral("%1 %2 %3").arg(e.table, history::actionWords(e), e.key);
    // Newest first: the number's change (with the rows it carried), the notes, the toys, the session,
    // the patient; nothing of Caio.
    QCOMPARE(seen, QStringList({"CONSULTA Changed 50", "PACIENTE Changed 5", "CONSULTA Changed 50",
                                "BRINQUEDO_NA_CONSULTA Added 8|50", "BRINQUEDO_NA_CONSULTA Added 7|50",
                                "CONSULTA Added 50", "PACIENTE Added 1"}));
    // Caio's two entries: his addition and his rename.
    QCOMPARE(journal().patientHistory(1).size(), 2);
    // Session 50 was added, had its notes changed, then followed the patient's new number: 3
    // entries.
    QCOMPARE(journal().recordHistory("CONSULTA", "50").size(), 3);
}

void TestJournal::aListReadWithoutItsValuesNamesTheSameRecords()
{
    // Changes that name neither the session's date nor a toy: the list must still say which record.
    direct.execute("UPDATE CONSULTA SET OBSERVACOES = :OBS WHERE ID = 50", {{"OBS", QString(9000, u'n')}});
    direct.execute("DELETE FROM BRINQUEDO_NA_CONSULTA WHERE BRINQUEDO = 8 AND CONSULTA = 50");
    direct.execute("UPDATE BRINQUEDO_NA_CONSULTA SET BRINQUEDO = 8 WHERE BRINQUEDO = 7 AND CONSULTA = 50");
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1");
    // Passing false reads the list without its values; readValues then fills each entry in one by
    // one, and each must match the entry read whole at the same index.
    QList<history::Entry> listed = journal().patientHistory(1, false);
    const QList<history::Entry> whole = journal().patientHistory(1);
    QCOMPARE(listed.size(), whole.size());
    QCOMPARE(history::Journal::recordWordsOf(listed), history::Journal::recordWordsOf(whole));
    history::Journal reader = journal();
    for (qsizetype i = 0; i < listed.size(); ++i) {
        reader.readValues(listed[i]);
        QCOMPARE(history::changeText(listed[i]), history::changeText(whole[i]));
    }
    // Newest first, the entries run name change, toy 7 turned to 8, toy 8 deleted, then the notes
    // change at index 3.
    QVERIFY(history::changeText(listed[3]).contains(QString(9000, u'n')));
}

void TestJournal::aDeletedSessionComesBackWholeOnItsPatient()
{
    dm->qryConsulta.locate("ID", 50);
    // Answers Yes to the question that remove asks before it deletes.
    answerYes = true;
    dm->qryConsulta.remove(); // its toys go with it
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA"), 0);

    const QList<history::DeletedRecord> deleted = journal().deletedRecords(1);
    QCOMPARE(deleted.size(), 1);
    // The deleted session is listed once, its two toy links counted in its words rather than
    // listed apart.
    QCOMPARE(deleted[0].words, QStringLiteral("Session of 12/03/2024 (with 2 toys)"));
    QVERIFY(journal().deletedRecords(2).isEmpty());

    // Marks the newest history row now, so historySince returns only the rows the restore writes.
    const qint64 mark = historyMark(direct);
    const history::Restored back = journal().restore(deleted[0].entry.id, 1);
    QCOMPARE(back.message, QStringLiteral("Session of 12/03/2024 (with 2 toys) brought back."));
    const fb::Row session =
        direct.select("select PACIENTE, DATA, HORA, OBSERVACOES from CONSULTA where ID = 50").rows.value(0);
    QCOMPARE(session.value(0).toInt(), 1);
    QCOMPARE(session.value(1).toDate(), QDate(2024, 3, 12));
    QCOMPARE(session.value(2).toTime(), QTime(10, 15));
    QCOMPARE(session.value(3).toString(), QStringLiteral("Brincou de casinha.\nDesenhou a família."));
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA where CONSULTA = 50"), 2);
    // Bringing back is history too, naming the deletion it undoes.
    const QList<HistoryRow> rows = historySince(direct, mark);
    // The session plus its two toy links: three inserts, each carrying the deletion it undoes as
    // its origin.
    QCOMPARE(rows.size(), 3);
    for (const HistoryRow& row : rows) {
        QCOMPARE(row.action, QStringLiteral("I"));
        QVERIFY(!row.origin.isNull());
    }
    QVERIFY(journal().deletedRecords(1).isEmpty());
    // Once brought back, the same deletion cannot be restored a second time.
    QVERIFY_THROWS_EXCEPTION(ds::Error, journal().restore(deleted[0].entry.id, 1));
}

void TestJournal::aRowWhoseNumberWasTakenComesBackUnderANewOne()
{
    direct.execute(
        "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (60, 1, '2024-03-12', 'Melhora')");
    direct.execute("DELETE FROM REAVALIACAO WHERE ID = 60");
    // Number 60 now belongs to Bia's reassessment, so Ana's comes back under 1001 and Bia's stays
    // at 60, as the two checks below show.
    direct.execute(
        "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (60, 2, '2024-04-01', 'Outra')");
    const QList<history::DeletedRecord> deleted = journal().deletedRecords(1);
    QCOMPARE(deleted.size(), 1);
    const history::Restored back = journal().restore(deleted[0].entry.id, 1);
    QCOMPARE(back.message,
             QStringLiteral("Reassessment of 12/03/2024 brought back. Reassessment of 12/03/2024 came "
                            "back as number 1001: its own number 60 is in use."));
    QCOMPARE(scalar("select PACIENTE from REAVALIACAO where ID = 1001"), 1);
    QCOMPARE(scalar("select PACIENTE from REAVALIACAO where ID = 60"), 2);
}

void TestJournal::nothingComesBackOntoAnotherPatient()
{
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (61, 1, '2024-03-12', 'Chegou')");
    direct.execute("DELETE FROM HISTORICO WHERE ID = 61");
    const qint64 deletion = journal().deletedRecords(1).value(0).entry.id;
    QVERIFY(deletion > 0);
    // The deleted remark was patient 1's, so restoring it onto patient 2 throws.
    QVERIFY_THROWS_EXCEPTION(ds::Error, journal().restore(deletion, 2));
    // Nor onto a patient who took the number of one that was deleted.
    direct.execute("DELETE FROM BRINQUEDO_NA_CONSULTA");
    // The sessions go first so that patient 1 can be deleted and Caio can take the number.
    direct.execute("DELETE FROM CONSULTA");
    direct.execute("DELETE FROM PACIENTE WHERE ID = 1");
    addPatient(1, QStringLiteral("Caio"));
    // The remark belonged to the patient deleted earlier, not to Caio, so number 1 lists nothing
    // deleted and the restore below is refused.
    QVERIFY(journal().deletedRecords(1).isEmpty());
    QVERIFY_THROWS_EXCEPTION(ds::Error, journal().restore(deletion, 1));
    // Neither refused restore wrote a row.
    QCOMPARE(scalar("select count(*) from HISTORICO"), 0);
}

void TestJournal::aDeletedPatientComesBackWithTheRowsDeletedWithIt()
{
    const qint64 mark = historyMark(direct); // patients the fixture deleted before are left alone
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (70, 1, 'Rui', '2012-02-03')");
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (71, 1, '2020-01-01', 'Antiga')");
    // Deleted before the patient was, so it is not among the rows that go with the patient; it
    // still shows as deleted under number 101 at the end.
    direct.execute("DELETE FROM HISTORICO WHERE ID = 71"); // long before: stays deleted
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1");
    // What the program makes the user do before a patient goes: the rows first, then the patient.
    direct.execute("DELETE FROM IRMAO WHERE ID = 70");
    direct.execute("DELETE FROM CONSULTA WHERE ID = 50");
    direct.execute("DELETE FROM PACIENTE WHERE ID = 1");
    addPatient(1, QStringLiteral("Caio")); // the number is taken meanwhile

    // deletedPatients and restorePatient are called on a Journal over an administrator's own
    // connection, attached with the RDB$ADMIN role.
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    auto c = std::make_unique<fb::Connection>();
    c->attach(db->connectString(), {administrator.user, administrator.password, QStringLiteral("RDB$ADMIN")});
    history::Journal admin(std::move(c), true);
    QList<history::DeletedRecord> patients = admin.deletedPatients();
    // Keeps only the patient deleted in this test.
    patients.removeIf([&](const history::DeletedRecord& r) { return r.entry.id < mark; });
    QCOMPARE(patients.size(), 1);
    QCOMPARE(patients[0].words, QStringLiteral("Patient Ana Lima"));
    const history::Restored back = admin.restorePatient(patients[0].entry.id);
    QCOMPARE(back.patient, 101); // GEN_PACIENTE's next free number
    QVERIFY2(back.message.contains("number 1 is in use"), qPrintable(back.message));
    QCOMPARE(direct.select("select NOME from PACIENTE where ID = 101").rows.value(0).value(0).toString(),
             QStringLiteral("Ana Lima"));
    // The sibling, the session and its two toy links all come back on number 101.
    QCOMPARE(scalar("select count(*) from IRMAO where PACIENTE = 101"), 1);
    QCOMPARE(scalar("select count(*) from CONSULTA where PACIENTE = 101"), 1);
    QCOMPARE(scalar("select count(*) from BRINQUEDO_NA_CONSULTA b join CONSULTA c on c.ID = b.CONSULTA where "
                    "c.PACIENTE = 101"),
             2);
    // The remark deleted long before stays deleted.
    QCOMPARE(scalar("select count(*) from HISTORICO"), 0);
    // No patient deleted in this test is still listed once this one is back.
    const QList<history::DeletedRecord> still = admin.deletedPatients();
    QVERIFY(std::none_of(still.cbegin(), still.cend(),
                         [&](const history::DeletedRecord& r) { return r.entry.id > mark; }));
    // The patient's history goes on under its new number, its earlier life included.
    const QList<history::Entry> life = journal().patientHistory(101);
    QVERIFY(std::any_of(life.cbegin(), life.cend(), [](const history::Entry& e) {
        return e.table == u"PACIENTE" && e.action == history::Action::Update;
    }));
    QCOMPARE(journal().deletedRecords(101).size(), 1); // the remark deleted long before
}

void TestJournal::theHistoryPrints()
{
    direct.execute("UPDATE CONSULTA SET OBSERVACOES = 'Nota nova' WHERE ID = 50");
    // Builds the printable report from the patient's history under the given title; errors must be
    // empty and at least one page built.
    const ludora::report::BuiltReport report =
        history::historyReport(journal().patientHistory(1), QStringLiteral("Patient 1 Ana"));
    QCOMPARE(report.errors, QStringList());
    QVERIFY(!report.pages.isEmpty());
    // value(0) is the newest entry, the notes change, and its text is written as field, old value,
    // arrow, new value.
    const history::Entry change = journal().recordHistory("CONSULTA", "50").value(0);
    QCOMPARE(history::changeText(change),
             QStringLiteral("NOTES: Brincou de casinha.\nDesenhou a família. \u2192 Nota nova"));
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
