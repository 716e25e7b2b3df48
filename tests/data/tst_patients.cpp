/*
 * Tests qryPaciente and the datasets that follow the current patient. It covers drawing numbers
 * from GEN_PACIENTE and the number rules, delete confirmation and refusals, and conflicts between
 * two modules on one database. It also covers the number and status texts, the order of required
 * fields, reopening details on each move, and saving pending detail rows around a move. Each test
 * gets a fresh data module, with rows seeded and checked through the direct connection and scalar
 * queries. fillNewPatient fills the four fields that requiredFieldsInOrder shows a new patient
 * must have.
 */
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "tests/data/datamodulefixture.h"

#include <QTest>

class TestPatients : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init() { newDataModule(); }
    void cleanup() { dropDataModule(); }

    void numbering_data();
    void numbering();
    void numberRules_data();
    void numberRules();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void secondWorkstationCannotOverwrite();
    void numberText_data();
    void numberText();
    void statusTexts_data();
    void statusTexts();
    void requiredFieldsInOrder();
    void detailsFollowTheCurrentPatient();
    void changeOfPatientReadsInOneTransaction();
    void failedDetailSaveStopsTheMove();
    void emailStoredByInsertAndModify();
    void changedNumberKeepsThePatientsRows();
    void patientWithRowsCannotBeDeleted();
    void detailOfUnsavedPatientSavesThePatientFirst();
    void detailOfUnsavablePatientIsNotStarted();
    void namesReadWithoutMoving();
    void pendingSiblingSavedForPreviousPatient();

private:
    void fillNewPatient(const QString& name);
};

void TestPatients::fillNewPatient(const QString& name)
{
    dm->qryPaciente.fieldByName("NOME")->setValue(name);
    dm->qryPaciente.fieldByName("NASCIMENTO")->setValue(QDate(2016, 4, 5));
    dm->qryPaciente.fieldByName("CADASTRO")->setValue(QDate(2026, 3, 1));
    // STATUS is set through its text, which statusTexts shows is mapped to the stored one-letter
    // code.
    dm->qryPacienteSTATUS->setText("Active");
}

void TestPatients::numbering_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("generator");
    // Columns are: whether patient 5 already exists, the typed number (an invalid QVariant for
    // none), the number expected to be stored, and GEN_PACIENTE afterwards. A typed number leaves
    // the generator at 100, and a drawn number advances it to 101.
    QTest::newRow("new, typed number kept") << false << QVariant(55) << 55 << 100;
    QTest::newRow("new, number drawn") << false << QVariant() << 101 << 101;
    QTest::newRow("existing, number erased is drawn again") << true << QVariant() << 101 << 101;
    QTest::newRow("existing, number changed by typing") << true << QVariant(77) << 77 << 100;
}

void TestPatients::numbering()
{
    QFETCH(bool, existing);
    QFETCH(QVariant, typed);
    QFETCH(int, stored);
    QFETCH(int, generator);
    if (existing)
        addPatient(5, "Ana");
    dm->qryPaciente.open();
    if (!existing) {
        dm->qryPaciente.append();
        fillNewPatient("Bia");
    }
    // An existing patient always gets its ID set, even to an empty value. That erases the number,
    // so post draws a new one.
    if (existing || typed.isValid())
        dm->qryPacienteID->setValue(typed);
    dm->qryPaciente.post();
    QCOMPARE(dm->qryPacienteID->asInteger(), stored);
    QCOMPARE(scalar("select GEN_ID(GEN_PACIENTE, 0) from RDB$DATABASE"), generator);
    QCOMPARE(scalar(QString("select count(*) from PACIENTE where ID = %1").arg(stored)), 1);
    // A total count of 1 shows that an existing patient was renumbered, not copied.
    QCOMPARE(scalar("select count(*) from PACIENTE"), 1);
}

void TestPatients::numberRules_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<int>("stored");
    // An empty refusal marks the case expected to save; stored is only checked in that case. 0 and
    // negative numbers are refused with the same message.
    QTest::newRow("0 means no patient") << QVariant(0) << "The patient number must be 1 or more." << 0;
    QTest::newRow("below 0") << QVariant(-3) << "The patient number must be 1 or more." << 0;
    // Patients 101 and 102 already exist, so the drawn numbers 101 and 102 are passed over and 103
    // is stored.
    QTest::newRow("a drawn number taken by hand is skipped") << QVariant() << QString() << 103;
}

void TestPatients::numberRules()
{
    QFETCH(QVariant, typed);
    QFETCH(QString, refusal);
    QFETCH(int, stored);
    addPatient(101, "Typed ahead");
    addPatient(102, "Typed ahead too");
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    fillNewPatient("Bia");
    dm->qryPacienteID->setValue(typed);
    // On refusal the row stays in Insert state, and only the two seeded patients remain in the
    // table.
    try {
        dm->qryPaciente.post();
        QVERIFY2(refusal.isEmpty(), "saved a refused number");
        QCOMPARE(dm->qryPacienteID->asInteger(), stored);
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), refusal);
        QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Insert);
    }
    QCOMPARE(scalar("select count(*) from PACIENTE"), refusal.isEmpty() ? 3 : 2);
}

void TestPatients::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("No keeps the patient") << false;
    QTest::newRow("Yes deletes") << true;
}

void TestPatients::deleteAsksFirst()
{
    QFETCH(bool, answer);
    addPatient(1, "Ana");
    dm->qryPaciente.open();
    // answerYes sets the reply to the confirmation question. A No reply surfaces as a thrown
    // Abort, and the row stays.
    answerYes = answer;
    try {
        dm->qryPaciente.remove();
    } catch (const ds::Abort&) {
        QVERIFY(!answer);
    }
    // Whatever the answer, exactly one question is asked, and it names the patient.
    QCOMPARE(answersAsked, QStringList{"Delete patient Ana?"});
    QCOMPARE(scalar("select count(*) from PACIENTE"), answer ? 0 : 1);
}

void TestPatients::secondWorkstationCannotOverwrite()
{
    addPatient(1, "Ana");
    direct.execute(
        "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (5, '2025-01-01', 1, 'first')");
    Tdm other(db->folder()); // a second workstation, opened before the first one saves
    other.qryPaciente.open();
    // The first module changes and posts both the patient and the session that the second module
    // has already read.
    dm->qryPaciente.open();
    dm->qryPacienteNOME->setValue("Ana Souza");
    dm->qryPaciente.post();
    dm->qryConsulta.fieldByName("OBSERVACOES")->setValue("notes of the first");
    dm->qryConsulta.post();

    other.qryPaciente.fieldByName("ENDERECO")->setValue("Rua Nova, 10");
    // Each post from the second module, for the patient row and for the session row, must raise
    // ConflictError. The first module's values stay in the tables.
    QVERIFY_THROWS_EXCEPTION(ds::ConflictError, other.qryPaciente.post());
    other.qryConsulta.fieldByName("OBSERVACOES")->setValue("notes of the second");
    QVERIFY_THROWS_EXCEPTION(ds::ConflictError, other.qryConsulta.post());
    QCOMPARE(other.qryPaciente.fieldByName("ENDERECO")->asString(), "Rua Nova, 10"); // kept on screen
    const auto row = direct.select("select NOME, ENDERECO from PACIENTE").rows[0];
    QCOMPARE(row[0].toString(), "Ana Souza");
    QVERIFY(row[1].isNull());
    QCOMPARE(direct.select("select OBSERVACOES from CONSULTA").rows[0][0].toString(), "notes of the first");
    // Cancel the refused edits before other goes out of scope.
    other.qryPaciente.cancel();
    other.qryConsulta.cancel();
}

void TestPatients::numberText_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QDate>("registered");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    // Expected text is the number, a slash and the last two digits of the registration year. Tag 1
    // shows the bare number. Without a date only the number is shown, and without a number only
    // the slash and the year.
    QTest::newRow("315/99") << QVariant(315) << QDate(1999, 5, 1) << 0 << "315/99";
    QTest::newRow("7/00") << QVariant(7) << QDate(2000, 1, 1) << 0 << "7/00";
    QTest::newRow("focused box shows the bare number") << QVariant(315) << QDate(1999, 5, 1) << 1 << "315";
    QTest::newRow("no registration date") << QVariant(12) << QDate() << 0 << "12";
    QTest::newRow("no number yet") << QVariant() << QDate(2008, 2, 2) << 0 << "/08";
    QTest::newRow("nothing") << QVariant() << QDate() << 0 << "";
}

void TestPatients::numberText()
{
    QFETCH(QVariant, number);
    QFETCH(QDate, registered);
    QFETCH(int, tag);
    QFETCH(QString, text);
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    dm->qryPacienteID->setValue(number);
    dm->qryPacienteCADASTRO->setValue(registered.isValid() ? QVariant(registered) : QVariant());
    dm->qryPacienteID->setTag(tag);
    QCOMPARE(dm->qryPacienteID->displayText(), text);
}

void TestPatients::statusTexts_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The status words are matched in any case. Any other text is stored as its upper-cased first
    // letter and shown as empty, and empty text stays empty.
    QTest::newRow("active") << "active"
                            << "A"
                            << "Active";
    QTest::newRow("Active") << "Active"
                            << "A"
                            << "Active";
    QTest::newRow("ACTIVE") << "ACTIVE"
                            << "A"
                            << "Active";
    QTest::newRow("suspended") << "Suspended"
                               << "S"
                               << "Suspended";
    QTest::newRow("discharged") << "discharged"
                                << "F"
                                << "Discharged";
    QTest::newRow("other text keeps its first letter") << "xyz"
                                                       << "X"
                                                       << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPatients::statusTexts()
{
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    dm->qryPacienteSTATUS->setText(entered);
    QCOMPARE(dm->qryPacienteSTATUS->value().toString(), stored);
    QCOMPARE(dm->qryPacienteSTATUS->displayText(), shown);
}

void TestPatients::requiredFieldsInOrder()
{
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    QStringList messages;
    const QList<std::pair<QString, QVariant>> fill = {{"NOME", "Caio"},
                                                      {"NASCIMENTO", QDate(2017, 1, 1)},
                                                      {"CADASTRO", QDate(2026, 1, 1)},
                                                      {"STATUS", "A"}};
    // Each pass tries to post before filling the next field, so each refusal names the earliest
    // field still empty. The collected messages therefore give the check order.
    for (const auto& [field, value] : fill) {
        try {
            dm->qryPaciente.post();
        } catch (const ds::Error& e) {
            messages << e.message();
        }
        dm->qryPaciente.fieldByName(field)->setValue(value);
    }
    dm->qryPaciente.post();
    QCOMPARE(messages,
             (QStringList{"Field 'NOME' must have a value", "Field 'NASCIMENTO' must have a value",
                          "Field 'CADASTRO' must have a value", "Field 'STATUS' must have a value"}));
    QCOMPARE(dm->qryPacienteID->asInteger(), 101); // drawn once, before the first check
}

void TestPatients::detailsFollowTheCurrentPatient()
{
    addPatient(1, "Ana");
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 1, 'Rui', '2012-01-01')");
    QStringList opened;
    // Records each dataset that is active when it emits reset. The list therefore shows the order
    // in which opening qryPaciente opens the lookups, the patient and then its details.
    for (ds::DataSet* d : TdmAccess::connection(*dm).dataSets())
        connect(d, &ds::DataSet::reset, this, [&opened, d] {
            if (d->isActive())
                opened << d->name();
        });
    dm->qryPaciente.open();
    QCOMPARE(opened,
             (QStringList{"qryInstrucao", "qryEscola", "qryTerapeuta", "qryCarater", "qryPaciente", "qryPai",
                          "qryMae", "qryIrmao", "qryConsulta", "qryBrinquedo", "qryBrinquedoNaConsulta",
                          "qryReavaliacao", "qryIndicacao", "qryOrientacao", "qryHistorico"}));
    QCOMPARE(dm->qryIrmao.rowCount(), 1);

    // From here on, each change of current patient calls OnPacienteChange.
    dm->OnPacienteChange = [this] { ++patientChanges; };
    dm->qryPaciente.append();
    QCOMPARE(patientChanges, 1);
    // A new patient has no number yet, so the detail parameters are 0 and qryIrmao no longer lists
    // patient 1's sibling. qryHistorico is keyed by its ID parameter instead of PACIENTE.
    for (ds::DataSet* d : {&dm->qryPai, &dm->qryIrmao, &dm->qryConsulta, &dm->qryOrientacao})
        QCOMPARE(d->param("PACIENTE").toInt(), 0);
    QCOMPARE(dm->qryHistorico.param("ID").toInt(), 0);
    QCOMPARE(dm->qryIrmao.rowCount(), 0);

    fillNewPatient("Bia");
    // Posting draws 101 and counts as a second patient change, which reopens the details under
    // 101.
    dm->qryPaciente.post();
    QCOMPARE(patientChanges, 2);
    QCOMPARE(dm->qryIrmao.param("PACIENTE").toInt(), 101);
    QCOMPARE(dm->qryHistorico.param("ID").toInt(), 101);
}

void TestPatients::changeOfPatientReadsInOneTransaction()
{
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    dm->qryPaciente.open();
    // Another workstation files a session for Bia just before the move.
    direct.execute(
        "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (7, '2026-03-01', 2, 'nota')");
    // The CONSULTA row is inserted after qryPaciente opened, so finding it after the move shows
    // the details were read again.
    const QString next = QStringLiteral("select MON$NEXT_TRANSACTION from MON$DATABASE");
    const qint64 before = scalar(next);
    dm->qryPaciente.next();
    const qint64 after = scalar(next);
    QCOMPARE(after - before - 1, 1); // the nine selects, in one transaction
    QCOMPARE(dm->qryConsulta.rowCount(), 1);
    QCOMPARE(dm->qryConsulta.fieldByName("PACIENTE")->asInteger(), 2);
    QCOMPARE(dm->qryConsulta.fieldByName("OBSERVACOES")->asString(), "nota");
}

void TestPatients::failedDetailSaveStopsTheMove()
{
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    dm->qryPaciente.open();
    dm->OnPacienteChange = [this] { ++patientChanges; };
    // A session row for patient 1 with DATA cleared cannot be posted. The move to the next patient
    // must try to post it first, and the move fails.
    dm->qryConsulta.append();
    dm->qryConsulta.fieldByName("DATA")->clear();
    try {
        dm->qryPaciente.next();
        QFAIL("moved with an unsaveable session");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), "Field 'DATE' must have a value");
    }
    // The screen stays whole on the patient whose row it is, the row still waiting to be completed.
    QCOMPARE(dm->qryPacienteNOME->asString(), "Ana");
    QCOMPARE(dm->qryIrmao.param("PACIENTE").toInt(), 1);
    QCOMPARE(dm->qryReavaliacao.param("PACIENTE").toInt(), 1);
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Insert);
    // The failed move must not report a patient change.
    QCOMPARE(patientChanges, 0);
    // Completed, the row is filed under its own patient and the move goes through.
    dm->qryConsulta.fieldByName("DATA")->setValue(QDate(2026, 3, 1));
    dm->qryPaciente.next();
    QCOMPARE(dm->qryPacienteNOME->asString(), "Bia");
    // Once DATA is filled, the pending row is posted under patient 1 before the move reaches
    // patient 2.
    QCOMPARE(scalar("select PACIENTE from CONSULTA"), 1);
    QCOMPARE(patientChanges, 1);
}

void TestPatients::emailStoredByInsertAndModify()
{
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    fillNewPatient("Caio");
    dm->qryPaciente.fieldByName("EMAIL")->setValue("caio@exemplo.com.br");
    dm->qryPaciente.post();
    // Refresh reads back from the database, so each check sees what the insert, and then the
    // modify, actually stored.
    dm->qryPaciente.refresh();
    QCOMPARE(dm->qryPaciente.fieldByName("EMAIL")->asString(), "caio@exemplo.com.br");
    dm->qryPaciente.fieldByName("EMAIL")->setValue("pais.caio@exemplo.com.br");
    dm->qryPaciente.post();
    dm->qryPaciente.refresh();
    QCOMPARE(dm->qryPaciente.fieldByName("EMAIL")->asString(), "pais.caio@exemplo.com.br");
}

void TestPatients::changedNumberKeepsThePatientsRows()
{
    addPatient(1, "Ana");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (5, '2025-01-01', 1)");
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (1, 'M', 'Maria')");
    dm->qryPaciente.open();
    // Renumbering a patient who has rows must carry the CONSULTA and PAIS rows over to 900. The
    // details reopen under the new number, and the PAIS row of TIPO 'M' shows in qryMae.
    dm->qryPacienteID->setValue(900);
    dm->qryPaciente.post();
    QCOMPARE(scalar("select PACIENTE from CONSULTA where ID = 5"), 900);
    QCOMPARE(scalar("select PACIENTE from PAIS"), 900);
    QCOMPARE(dm->qryConsulta.rowCount(), 1); // reopened with the new number
    QCOMPARE(dm->qryMae.fieldByName("NOME")->asString(), "Maria");
}

void TestPatients::patientWithRowsCannotBeDeleted()
{
    addPatient(1, "Ana");
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (5, 1, '2025-01-01', 'x')");
    dm->qryPaciente.open();
    // Answering Yes lets the delete reach the database, where the HISTORICO row refuses it. The
    // message is phrased for the user, while detail keeps the constraint name.
    answerYes = true;
    try {
        dm->qryPaciente.remove();
        QFAIL("deleted a patient with a case history");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), "Ana has sessions or family records: remove those first.");
        QVERIFY2(e.detail().contains("FK_HISTORICO_PACIENTE"), qPrintable(e.detail()));
    }
    QCOMPARE(dm->qryPaciente.rowCount(), 1);
    QCOMPARE(scalar("select count(*) from HISTORICO"), 1);
}

void TestPatients::detailOfUnsavedPatientSavesThePatientFirst()
{
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    fillNewPatient("Davi");
    // Appending a sibling to an unsaved patient posts the patient first, which draws 101, and the
    // sibling takes that number.
    dm->qryIrmao.append();
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Browse);
    QCOMPARE(dm->qryIrmao.fieldByName("PACIENTE")->asInteger(), 101);
    dm->qryIrmao.fieldByName("NOME")->setValue("Lia");
    dm->qryIrmao.fieldByName("NASCIMENTO")->setValue(QDate(2019, 1, 1));
    dm->qryIrmao.post();
    QCOMPARE(scalar("select PACIENTE from IRMAO"), 101);
}

void TestPatients::detailOfUnsavablePatientIsNotStarted()
{
    dm->qryPaciente.open();
    dm->qryPaciente.append();
    dm->qryPaciente.fieldByName("NOME")->setValue("Sem data");
    // Without the required dates the patient cannot be posted. Starting a session and typing the
    // mother's name therefore both fail, the details stay in Browse, and the patient stays in
    // Insert.
    QVERIFY_THROWS_EXCEPTION(ds::Error, dm->qryConsulta.append());
    QVERIFY_THROWS_EXCEPTION(ds::Error, dm->qryMae.fieldByName("NOME")->setValue("Maria"));
    QCOMPARE(dm->qryConsulta.state(), ds::DataSet::State::Browse);
    QCOMPARE(dm->qryMae.state(), ds::DataSet::State::Browse);
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Insert);
    QCOMPARE(scalar("select count(*) from CONSULTA"), 0);
}

void TestPatients::namesReadWithoutMoving()
{
    addPatient(1, "Carla");
    addPatient(2, "ana");
    addPatient(3, "Bruno");
    dm->qryPaciente.open();
    // The last patient is edited but not posted before the names are read.
    dm->qryPaciente.last();
    dm->qryPacienteNOME->setValue("Carla Souza");
    dm->OnPacienteChange = [this] { ++patientChanges; };
    const int changesBefore = patientChanges;
    // PatientNames posts the pending edit, as the database count and the Browse state show. It
    // lists names ignoring case, and the current row stays on the edited patient.
    const QStringList names = dm->PatientNames();
    QCOMPARE(names, (QStringList{"ana", "Bruno", "Carla Souza"}));
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Browse);
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Carla Souza'"), 1);
    QCOMPARE(dm->qryPacienteNOME->asString(), "Carla Souza");
    QCOMPARE(patientChanges, changesBefore + 1); // the save's re-sort, not a walk
}

void TestPatients::pendingSiblingSavedForPreviousPatient()
{
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    dm->qryPaciente.open();
    // A complete sibling row left pending is posted under patient 1 when the move leaves that
    // patient. Patient 2 has no siblings, so qryIrmao is empty after the move.
    dm->qryIrmao.append();
    dm->qryIrmao.fieldByName("NOME")->setValue("Rui");
    dm->qryIrmao.fieldByName("NASCIMENTO")->setValue(QDate(2014, 2, 2));
    dm->qryPaciente.next();
    QCOMPARE(scalar("select PACIENTE from IRMAO"), 1);
    QCOMPARE(dm->qryIrmao.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestPatients)
#include "tst_patients.moc"
