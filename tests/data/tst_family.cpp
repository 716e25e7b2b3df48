/*
 * Qt Test cases for the family parts of Tdm: the age text, the mother's row in qryMae and the
 * siblings in qryIrmao under qryPaciente. The fixture gives each test a fresh database and data
 * module with patients 1 and 2 added. Rows are planted and read back through the direct
 * connection. The tests fix when detail rows are saved or dropped, which messages refuse
 * incomplete ones, and the order of siblings.
 */
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "tests/data/datamodulefixture.h"

#include <QTest>

// Inherits the fixture, so the slots reach db, direct and dm as members.
class TestFamily : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    // initTestCase runs once for the class and init and cleanup run around each test, which is the
    // order the fixture needs.
    void initTestCase() { setUpDatabase(); }
    void init()
    {
        newDataModule();
        addPatient(1, "Ana");
        addPatient(2, "Bia");
    }
    void cleanup() { dropDataModule(); }

    void ageText_data();
    void ageText();
    void ageTextOfAnEmptyDateIsEmpty();
    void siblingBirthText();
    void parentCreatedByTyping();
    void parentWithoutNameRefused();
    void secondMotherRefusedByServer();
    void blankSiblingDroppedWithoutNumber_data();
    void blankSiblingDroppedWithoutNumber();
    void halfFilledSiblingRefused_data();
    void halfFilledSiblingRefused();
    void siblingsOldestFirst();
};

void TestFamily::ageText_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    // Each row gives the number of days back from today and the expected "years,months" text: 364
    // days is 0,12 while 365 is 1,0, and a birth 45 days ahead gives a negative month.
    QTest::newRow("364 days") << 364 << "0,12";
    QTest::newRow("eight calendar years") << 2922 << "8,0";
    QTest::newRow("45 days ahead") << -45 << "0,-1";
    QTest::newRow("one 365-day year") << 365 << "1,0";
    QTest::newRow("yesterday") << 1 << "0,0";
    QTest::newRow("same day") << 0 << "0,0";
}

void TestFamily::ageText()
{
    QFETCH(int, days);
    QFETCH(QString, text);
    const QDate today(2026, 3, 10);
    // The days are subtracted from today, so a negative count puts the birth after today.
    QCOMPARE(Tdm::AgeText(today.addDays(-days), today), text);
}

void TestFamily::ageTextOfAnEmptyDateIsEmpty()
{
    // If either date is empty, the result is an empty string.
    QCOMPARE(Tdm::AgeText(QDate(), QDate(2026, 3, 10)), QString());
    QCOMPARE(Tdm::AgeText(QDate(2020, 3, 10), QDate()), QString());
}

void TestFamily::siblingBirthText()
{
    QCOMPARE(Tdm::AgeText(QDate(2005, 1, 10), QDate(2008, 8, 1)), "3,6");
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 1, 'Rui', '2018-03-10')");
    dm->qryPaciente.open();
    const ds::Field* birth = dm->qryIrmao.fieldByName("NASCIMENTO");
    // The text is the stored date followed by the age measured against the data module's clock,
    // which is kNow here.
    QCOMPARE(birth->displayText(), "10/03/2018 (8,0)");
    // The same stored date reads older on a later day.
    dm->setClock([] { return QDateTime(QDate(2027, 3, 10), QTime(9, 0)); });
    QCOMPARE(birth->displayText(), "10/03/2018 (9,0)");
    dm->qryIrmao.fieldByName("NASCIMENTO")->clear();
    QCOMPARE(birth->displayText(), "");
}

void TestFamily::parentCreatedByTyping()
{
    dm->qryPaciente.open();
    // There is no mother row yet; typing a name into the empty detail starts an insert.
    QCOMPARE(dm->qryMae.rowCount(), 0);
    dm->qryMae.fieldByName("NOME")->setValue("Maria");
    QCOMPARE(dm->qryMae.state(), ds::DataSet::State::Insert);
    // Moving to another patient posts the pending mother row, with PACIENTE and TIPO 'M' filled in
    // by the data module.
    dm->qryPaciente.next();
    const auto row = direct.select("select PACIENTE, TIPO, NOME from PAIS").rows;
    QCOMPARE(row.size(), 1);
    QCOMPARE(row[0][0].toInt(), 1);
    QCOMPARE(row[0][1].toString(), "M");
    QCOMPARE(row[0][2].toString(), "Maria");
}

void TestFamily::parentWithoutNameRefused()
{
    dm->qryPaciente.open();
    // Filling a field other than NOME also starts the insert, so leaving the patient has to refuse
    // the row.
    dm->qryMae.fieldByName("PROFISSAO")->setValue("Professora");
    try {
        dm->qryPaciente.next();
        QFAIL("saved a mother without a name");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'MÃE' must have a value"));
    }
    // The refused row stays in Insert and keeps what was typed.
    QCOMPARE(dm->qryMae.state(), ds::DataSet::State::Insert);
}

void TestFamily::secondMotherRefusedByServer()
{
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (1, 'M', 'Maria')");
    dm->qryPaciente.open();
    dm->qryMae.append();
    dm->qryMae.fieldByName("NOME")->setValue("Joana");
    // The database refuses a second 'M' row for patient 1; the row stays in Insert with its name
    // kept, so it can be corrected.
    QVERIFY_THROWS_EXCEPTION(ds::DatabaseError, dm->qryMae.post());
    QCOMPARE(dm->qryMae.state(), ds::DataSet::State::Insert);
    QCOMPARE(dm->qryMae.fieldByName("NOME")->asString(), "Joana");
}

void TestFamily::blankSiblingDroppedWithoutNumber_data()
{
    QTest::addColumn<bool>("otherSiblings");
    QTest::addColumn<QString>("leaveBy");
    // Six rows: the blank row alone or beside another sibling, each left by moving, saving or
    // moving to another patient.
    for (bool other : {false, true})
        for (const char* how : {"move", "save", "patient"})
            QTest::addRow("%s, %s", other ? "with others" : "only row", how) << other << QString(how);
}

void TestFamily::blankSiblingDroppedWithoutNumber()
{
    QFETCH(bool, otherSiblings);
    QFETCH(QString, leaveBy);
    if (otherSiblings)
        direct.execute(
            "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 1, 'Rui', '2018-03-10')");
    dm->qryPaciente.open();
    dm->qryIrmao.append();
    // append already sets the patient's number, so the row counts as modified even though nothing
    // was typed.
    QVERIFY(dm->qryIrmao.isModified()); // the patient's number counts as a change
    if (leaveBy == "move")
        dm->qryIrmao.first();
    else if (leaveBy == "save")
        dm->qryIrmao.post();
    else
        dm->qryPaciente.next();
    QCOMPARE(scalar("select count(*) from IRMAO"), otherSiblings ? 1 : 0);
    // The generator still reads 1000, so no ID was drawn for the dropped row.
    QCOMPARE(scalar("select GEN_ID(GERADOR, 0) from RDB$DATABASE"), 1000);
    QCOMPARE(dm->qryIrmao.state(), ds::DataSet::State::Browse);
}

void TestFamily::halfFilledSiblingRefused_data()
{
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("missing");
    QTest::newRow("name only") << "NOME"
                               << "BIRTH";
    QTest::newRow("birth only") << "NASCIMENTO"
                                << "NAME";
}

void TestFamily::halfFilledSiblingRefused()
{
    QFETCH(QString, filled);
    QFETCH(QString, missing);
    dm->qryPaciente.open();
    dm->qryIrmao.append();
    dm->qryIrmao.fieldByName(filled)->setValue(filled == "NOME" ? QVariant("Rui")
                                                                : QVariant(QDate(2019, 1, 1)));
    try {
        dm->qryIrmao.post();
        QFAIL("saved half a sibling");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), QString("Field '%1' must have a value").arg(missing));
    }
}

void TestFamily::siblingsOldestFirst()
{
    direct.execute(
        "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 1, 'Caçula', '2020-01-01')");
    direct.execute(
        "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (2, 1, 'Mais velho', '2010-01-01')");
    dm->qryPaciente.open();
    // Row 0 is the oldest sibling even though it was inserted second.
    QCOMPARE(dm->qryIrmao.fieldByName("NOME")->displayText(0), "Mais velho");
    dm->qryIrmao.append();
    dm->qryIrmao.fieldByName("NOME")->setValue("Do meio");
    dm->qryIrmao.fieldByName("NASCIMENTO")->setValue(QDate(2015, 1, 1));
    dm->qryIrmao.post();
    // After post, the new row sits between the two by birth date, at index 1.
    QCOMPARE(dm->qryIrmao.currentRow(), 1);
    // 1001 is the first value drawn from GERADOR after the fixture sets it to 1000.
    QCOMPARE(dm->qryIrmao.fieldByName("ID")->asInteger(), 1001);
}

QTEST_GUILESS_MAIN(TestFamily)
#include "tst_family.moc"
