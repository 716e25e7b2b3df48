/*
 * Tests the six lookup datasets: their required-text messages and labels, numbering from the
 * GERADOR generator, listing order, field sizes and labels, refused deletes and saving on
 * disconnect. One temporary database and one direct connection serve the whole run. Before each
 * test the direct connection empties the tables and resets GERADOR to 0, and a new Tdm is built on
 * the database folder; cleanup destroys it. Tests reach a dataset either by its member or by its
 * object name through byName.
 */
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tempdatabase.h"

#include <QTest>

#include <memory>

// The six lookup tables through the data module.
class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requiredTextNamesItsLabel_data();
    void requiredTextNamesItsLabel();
    void retryAfterRequiredCheckDrawsNoSecondNumber();
    void namesInCollationOrder();
    void newEducationLevelListedLast();
    void newKindOfGuidanceLastUntilReopened();
    void characterNumberNeverRewritten();
    void fieldsBuiltFromTheTable();
    void refusedDeleteKeepsTheRow();
    void disconnectSavesPendingRows();

private:
    ds::DataSet& byName(const QString& name);
    int generator();

    // Created once in initTestCase and kept for every test.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    // Separate connection used to seed and inspect tables without going through the datasets.
    fb::Connection m_direct;
};

void TestLookups::initTestCase()
{
    m_db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    m_direct.attach(m_db->connectString(), TempDatabase::login());
}

void TestLookups::init()
{
    // PACIENTE is emptied first because its rows refer to lookup rows such as ESCOLA, which
    // refusedDeleteKeepsTheRow relies on. Deleting it first lets the lookup deletes through.
    for (const char* table :
         {"PACIENTE", "CARATER", "TERAPEUTA", "BRINQUEDO", "ESCOLA", "INSTRUCAO", "TIPO_ORIENTACAO"})
        m_direct.execute(QString("DELETE FROM %1").arg(table));
    m_direct.execute("SET GENERATOR GERADOR TO 0");
    // A new module per test, so no open dataset or pending row carries over into the next test.
    m_dm = std::make_unique<Tdm>(m_db->folder());
}

void TestLookups::cleanup()
{
    m_dm.reset();
}

ds::DataSet& TestLookups::byName(const QString& name)
{
    for (ds::DataSet* d : TdmAccess::connection(*m_dm).dataSets())
        if (d->name() == name)
            return *d;
    // qFatal ends the process, so control never falls off the end of the function without a
    // return.
    qFatal("no dataset %s", qPrintable(name));
}

int TestLookups::generator()
{
    // GEN_ID with step 0 reads the current value without advancing it.
    return m_direct.select("select GEN_ID(GERADOR, 0) from RDB$DATABASE").rows[0][0].toInt();
}

void TestLookups::requiredTextNamesItsLabel_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("label");
    QTest::newRow("characters") << "qryCarater"
                                << "CHARACTER";
    QTest::newRow("psychotherapists") << "qryTerapeuta"
                                      << "NAME";
    QTest::newRow("toys") << "qryBrinquedo"
                          << "TOY";
    QTest::newRow("schools") << "qryEscola"
                             << "NAME";
    QTest::newRow("education levels") << "qryInstrucao"
                                      << "DESCRIPTION";
    QTest::newRow("kinds of guidance") << "qryTipoOrientacao"
                                       << "DESCRIPTION";
}

void TestLookups::requiredTextNamesItsLabel()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, label);
    ds::DataSet& d = byName(dataSet);
    d.open();
    d.append();
    try {
        d.post();
        QFAIL("saved without text");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), QString("Field '%1' must have a value").arg(label));
    }
    QCOMPARE(d.state(), ds::DataSet::State::Insert);
    // Field index 1 is expected to be the required text column. Its label, used as the column
    // title, must match the label named in the message.
    QCOMPARE(d.field(1)->displayLabel(), label); // the table editor's column title
}

void TestLookups::retryAfterRequiredCheckDrawsNoSecondNumber()
{
    ds::DataSet& d = m_dm->qryCarater;
    d.open();
    d.append();
    // The first post fails the required check after ID has already been drawn as 1. The second
    // post must reuse that ID, so GERADOR ends at 1 rather than 2 and the table holds exactly one
    // row.
    QVERIFY_THROWS_EXCEPTION(ds::Error, d.post());
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1);
    d.fieldByName("CARATER")->setValue("Neurótico");
    d.post();
    QCOMPARE(generator(), 1);
    const auto rows = m_direct.select("select ID, CARATER from CARATER").rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Neurótico"));
}

void TestLookups::namesInCollationOrder()
{
    ds::DataSet& d = m_dm->qryTerapeuta;
    d.open();
    // The names are entered out of order, with mixed case and one accented initial. The expected
    // listing ignores case and accents.
    for (const char* name : {"Zilda", "ana", "Érica", "Bruno"}) {
        d.append();
        d.fieldByName("NOME")->setValue(QString::fromUtf8(name));
        d.post();
    }
    QStringList listed;
    for (int r = 0; r < d.rowCount(); ++r)
        listed << d.fieldByName("NOME")->displayText(r);
    QCOMPARE(listed, (QStringList{"ana", "Bruno", QStringLiteral("Érica"), "Zilda"}));
    QCOMPARE(d.fieldByName("NOME")->asString(), "Bruno"); // the saved row stays current
}

void TestLookups::newEducationLevelListedLast()
{
    m_direct.execute("INSERT INTO INSTRUCAO (ID, DESCRICAO) VALUES (1, 'Superior')");
    m_direct.execute("INSERT INTO INSTRUCAO (ID, DESCRICAO) VALUES (2, 'Fundamental')");
    // The generator is set to match the two seeded IDs, so the new row draws 3.
    m_direct.execute("SET GENERATOR GERADOR TO 2");
    ds::DataSet& d = m_dm->qryInstrucao;
    d.open();
    d.first();
    d.append();
    d.fieldByName("DESCRICAO")->setValue("Alfabetização");
    d.post();
    // The new row sits at index 2, after both seeded rows, even though its text would sort first.
    // Row 0 is the lower seeded ID rather than the alphabetically first text, so the listing is in
    // ID order and appended rows go at the end.
    QCOMPARE(d.currentRow(), 2);
    QCOMPARE(d.fieldByName("DESCRICAO")->displayText(0), "Superior");
}

void TestLookups::newKindOfGuidanceLastUntilReopened()
{
    m_direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (100, 'Escolar')");
    ds::DataSet& d = m_dm->qryTipoOrientacao;
    d.open();
    d.append();
    d.fieldByName("DESCRICAO")->setValue("Familiar");
    d.post();
    // With GERADOR at 0 the new row draws 1, yet it stays after ID 100 while the dataset is open.
    // Only after close and open does it come first, in ID order.
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1);
    QCOMPARE(d.currentRow(), 1);
    d.close();
    d.open();
    QCOMPARE(d.fieldByName("DESCRICAO")->displayText(0), "Familiar");
}

void TestLookups::characterNumberNeverRewritten()
{
    m_direct.execute("INSERT INTO CARATER (ID, CARATER) VALUES (7, 'Antigo')");
    ds::DataSet& d = m_dm->qryCarater;
    d.open();
    // The seeded row's ID is set to 8 before posting, but the stored ID must stay 7 and only the
    // text must change.
    d.fieldByName("ID")->setValue(8);
    d.fieldByName("CARATER")->setValue("Novo");
    d.post();
    const auto rows = m_direct.select("select ID, CARATER from CARATER").rows;
    QCOMPARE(rows[0][0].toInt(), 7);
    QCOMPARE(rows[0][1].toString(), "Novo");

    // The other tables' modify statements do rewrite the number.
    m_direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (7, 'Escola')");
    m_dm->qryEscola.open();
    m_dm->qryEscola.fieldByName("ID")->setValue(8);
    m_dm->qryEscola.post();
    QCOMPARE(m_direct.select("select ID from ESCOLA").rows[0][0].toInt(), 8);
}

void TestLookups::fieldsBuiltFromTheTable()
{
    m_dm->qryTerapeuta.open();
    m_dm->qryBrinquedo.open();
    const ds::Field* nome = m_dm->qryTerapeuta.fieldByName("NOME");
    // The expected size, required flag and label match the NOME column of the full schema.
    // qryBrinquedo must expose exactly two fields.
    QCOMPARE(nome->size(), 60);
    QVERIFY(nome->isRequired());
    QCOMPARE(nome->displayLabel(), "NAME");
    QCOMPARE(m_dm->qryBrinquedo.fieldByName("BRINQUEDO")->size(), 20);
    QCOMPARE(m_dm->qryBrinquedo.fieldByName("BRINQUEDO")->displayLabel(), "TOY");
    QCOMPARE(m_dm->qryBrinquedo.fieldCount(), 2);
}

void TestLookups::refusedDeleteKeepsTheRow()
{
    m_direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (3, 'Escola Viva')");
    // Patient 1 refers to school 3, so the school's delete must fail on the foreign key.
    m_direct.execute(
        "INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS, ESCOLA) VALUES (1, 'Ana', "
        "'2015-01-01', '2020-01-01', 'A', 3)");
    ds::DataSet& d = m_dm->qryEscola;
    d.open();
    try {
        d.remove();
        QFAIL("a school in use was deleted");
    } catch (const ds::Error& e) {
        // The user message quotes the row's text, while detail keeps the database error.
        // Afterwards the row must still be listed and current.
        QCOMPARE(e.message(), "\"Escola Viva\" is still used by other records: change those first.");
        QVERIFY2(e.detail().contains("FOREIGN KEY"), qPrintable(e.detail()));
    }
    QCOMPARE(d.rowCount(), 1);
    QCOMPARE(d.fieldByName("NOME")->asString(), "Escola Viva");
}

void TestLookups::disconnectSavesPendingRows()
{
    m_dm->qryCarater.open();
    m_dm->qryEscola.open();
    m_dm->qryCarater.append(); // cannot be saved: no text
    m_dm->qryCarater.fieldByName("ID")->setValue(50);
    m_dm->qryEscola.append();
    m_dm->qryEscola.fieldByName("NOME")->setValue("Pendente");
    // Disconnect saves each pending row that can be saved. The CARATER row without text is
    // dropped, the named ESCOLA row is stored, and the connection still closes.
    m_dm->Disconnect();
    QVERIFY(!m_dm->Connected());
    QCOMPARE(m_direct.select("select count(*) from CARATER").rows[0][0].toInt(), 0);
    QCOMPARE(m_direct.select("select NOME from ESCOLA").rows[0][0].toString(), "Pendente");
}

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
