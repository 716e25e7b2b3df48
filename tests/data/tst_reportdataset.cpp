/*
 * Tests ReportDataSet, which lets the report layout engine read a ds::DataSet: a JSON template
 * naming the dataset frxPacientes is laid out over it, and the printed texts are compared with
 * what is expected. initTestCase fills a temporary database once through a direct connection. init
 * builds a fresh Database and DataSet with typed fields and a STATUS text reaction that records
 * which rows it was asked about; cleanup destroys both. The tests cover display texts against raw
 * typed values, opening an already open or a closed dataset, a failed open reported as a report
 * error, and empty results for unknown fields or rows.
 */
#include "data/reportdataset.h"
#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/report/layout.h"
#include "lib/report/template_json.h"
#include "tests/support/tempdatabase.h"

#include <QTest>

#include <memory>

using ds::FieldDef;
using ds::FieldType;
using namespace ludora::report;

namespace {

// Edit mask of the FONE field; the field's display text in the first text object is expected in
// masked form, while the second object formats the raw digits with its own number pattern.
const QString kPhoneMask = QStringLiteral("!\\(99\\)0009-0000;0; ");

// One line per patient: every field in one text, then the phone through a number pattern (its raw value).
const char* kPatientList = R"({"page": {"width": 210, "height": 297},
    "bands": [{"kind": "data", "dataset": "frxPacientes", "height": 10, "objects": [
      {"type": "text", "left": 0, "top": 0, "width": 200, "height": 5, "wrap": false,
       "text": "[frxPacientes.ID]|[frxPacientes.NOME]|[frxPacientes.NASCIMENTO]|[frxPacientes.SAIDA]|[frxPacientes.STATUS]|[frxPacientes.FONE]|[frxPacientes.HORA]|[frxPacientes.OBSERVACOES]"},
      {"type": "text", "left": 0, "top": 5, "width": 200, "height": 5, "wrap": false,
       "text": "[frxPacientes.FONE]", "format": "number:(##) ####-####"}]}]})";

// Keeps only non-empty texts, page by page in textItems order, so an object whose field is empty
// or null leaves no entry: Ana's and Carla's phone lines vanish, and only Bruno's "(11) 3456-7890"
// is listed.
QStringList printedTexts(const BuiltReport& built)
{
    QStringList texts;
    for (const BuiltPage& page : built.pages)
        for (const TextItem& item : textItems(page))
            if (!item.text.isEmpty())
                texts << item.text;
    return texts;
}

} // namespace

// A dataset of the data module's kind, read by the report engine through ReportDataSet.
class TestReportDataSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportPrintsTheDataSetsRowsAndDisplayTexts();
    void valuesKeepTheirTypes();
    void openingMovesToTheFirstRowAndLeavesTheDataSetOpen();
    void failedOpenIsListedAndTheReportGoesOn();
    void unknownFieldOrRowPrintsNothing();

private:
    // The temporary database lives for the whole test case and m_direct writes its rows once;
    // m_database and m_patients are rebuilt by init for every test.
    std::unique_ptr<TempDatabase> m_db;
    fb::Connection m_direct;
    std::unique_ptr<ds::Database> m_database;
    std::unique_ptr<ds::DataSet> m_patients;
    QList<int> m_statusRows; // the rows the status text reaction was asked about
};

void TestReportDataSet::initTestCase()
{
    m_db = std::make_unique<TempDatabase>();
    m_direct.attach(m_db->connectString(), TempDatabase::login());
    // Inserted neither in name nor in number order; phones stored as digits, empty and null.
    m_direct.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS, FONE) VALUES (7, "
                     "'Bruno', '2014-02-03', "
                     "'2020-01-01', 'S', '1134567890')");
    m_direct.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, SAIDA, STATUS, FONE) VALUES (3, "
                     "'Ana', '2015-06-01', '2020-01-01', '2021-12-31', 'A', '')");
    m_direct.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (5, 'Carla', "
                     "'2016-11-30', '2020-01-01', 'X')");
    // The only session belongs to Ana (3), so the LEFT JOIN gives her HORA and OBSERVACOES and
    // nulls to the others, still one row per patient, three in all.
    m_direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (1, '2021-03-04', "
                     "'14:30:00', 3, 'Drew a house')");
}

void TestReportDataSet::init()
{
    m_database = std::make_unique<ds::Database>();
    m_database->setDatabaseName(m_db->connectString());
    m_database->setLogin(TempDatabase::login());
    m_patients = std::make_unique<ds::DataSet>("patients", *m_database);
    ds::DataSet& d = *m_patients;
    d.setSelectSql("SELECT P.ID, P.NOME, P.NASCIMENTO, P.SAIDA, P.STATUS, P.FONE, C.HORA, C.OBSERVACOES "
                   "FROM PACIENTE P LEFT JOIN CONSULTA C ON C.PACIENTE = P.ID");
    // Sorting by NOME gives rows 0, 1, 2 as Ana (3), Bruno (7), Carla (5), the order every test
    // relies on rather than insertion or ID order.
    d.setSortFields({"NOME"});
    d.addFields({
        FieldDef{.name = "ID", .type = FieldType::Integer},
        FieldDef{.name = "NOME", .type = FieldType::Text, .size = 60},
        FieldDef{.name = "NASCIMENTO", .type = FieldType::Date},
        FieldDef{.name = "SAIDA", .type = FieldType::Date},
        FieldDef{.name = "STATUS", .type = FieldType::Text, .size = 1},
        FieldDef{.name = "FONE", .type = FieldType::Text, .size = 12, .editMask = kPhoneMask},
        FieldDef{.name = "HORA", .type = FieldType::Time},
        FieldDef{.name = "OBSERVACOES", .type = FieldType::Memo},
    });
    m_statusRows.clear();
    // Records each row it is called for, then turns A and S into words; any other code, such as
    // Carla's X, gives an empty text, so her status prints nothing.
    d.fieldByName("STATUS")->onGetText = [this](const ds::Field& field, int row) {
        m_statusRows << row;
        const QString code = field.value(row).toString();
        return code == "A" ? QString("Active") : code == "S" ? QString("Suspended") : QString();
    };
}

void TestReportDataSet::cleanup()
{
    // The DataSet goes first, since it was constructed over the Database.
    m_patients.reset();
    m_database.reset();
}

void TestReportDataSet::reportPrintsTheDataSetsRowsAndDisplayTexts()
{
    ReportDataSet source(*m_patients);
    const BuiltReport built = layoutReport(templateFromJson(kPatientList), {{"frxPacientes", &source}});
    QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors.join('\n')));
    // Rows in the dataset's name order; a missing date, an unknown status and an empty or null phone print
    // nothing (an empty phone is not a mask of blanks).
    const QStringList expected{
        "3|Ana|01/06/2015|31/12/2021|Active||14:30:00|Drew a house",
        "7|Bruno|03/02/2014||Suspended|(11)3456-7890||",
        "(11) 3456-7890",
        "5|Carla|30/11/2016|||||",
    };
    QCOMPARE(printedTexts(built), expected);
    // One call per row, in row order, since STATUS appears once per row in the template.
    QCOMPARE(m_statusRows, QList<int>({0, 1, 2}));
}

void TestReportDataSet::valuesKeepTheirTypes()
{
    ReportDataSet source(*m_patients);
    // The values below are read only after opening.
    source.open();
    QCOMPARE(source.rowCount(), 3);
    // Row 0 is Ana after the sort; values come back as QDate and QTime, not as the formatted texts
    // the report prints.
    QCOMPARE(source.value(0, "NASCIMENTO"), QVariant(QDate(2015, 6, 1)));
    QCOMPARE(source.value(0, "HORA"), QVariant(QTime(14, 30)));
    QCOMPARE(source.value(0, "STATUS"), QVariant(QString("A")));
    QCOMPARE(source.value(1, "FONE"), QVariant(QString("1134567890")));
    QCOMPARE(source.value(1, "ID").toInt(), 7);
    // Bruno has no exit date, and Carla's phone is null, unlike Ana's empty string.
    QVERIFY(source.value(1, "SAIDA").isNull());
    QVERIFY(source.value(2, "FONE").isNull());
    // Field names as the templates write them, in any case.
    QCOMPARE(source.displayText(0, "nome"), QString("Ana"));
}

void TestReportDataSet::openingMovesToTheFirstRowAndLeavesTheDataSetOpen()
{
    int opened = 0;
    // Counts real reads, to tell a reopen from reuse of an open dataset.
    m_patients->afterOpen = [&opened](ds::DataSet&) { ++opened; };
    m_patients->open();
    // Leaves the cursor on the last row, so the check below shows the layout moves it back to row
    // 0 itself.
    m_patients->last();
    ReportDataSet source(*m_patients);
    const BuiltReport built = layoutReport(templateFromJson(kPatientList), {{"frxPacientes", &source}});
    QCOMPARE(printedTexts(built).size(), 4);
    QCOMPARE(opened, 1); // not read again
    QVERIFY(m_patients->isActive());
    QCOMPARE(m_patients->currentRow(), 0);

    // Once closed, laying out opens it again (opened becomes 2) and leaves it open at row 0.
    m_patients->close();
    layoutReport(templateFromJson(kPatientList), {{"frxPacientes", &source}});
    QCOMPARE(opened, 2);
    QVERIFY(m_patients->isActive());
    QCOMPARE(m_patients->currentRow(), 0);
}

void TestReportDataSet::failedOpenIsListedAndTheReportGoesOn()
{
    // The failed open surfaces as one error prefixed with the template's dataset name, and the
    // layout still returns.
    m_patients->setSelectSql("SELECT ID, NOME FROM NO_SUCH_TABLE");
    ReportDataSet source(*m_patients);
    const BuiltReport built = layoutReport(templateFromJson(kPatientList), {{"frxPacientes", &source}});
    QCOMPARE(built.errors.size(), 1);
    QVERIFY2(built.errors[0].startsWith("frxPacientes: ") && built.errors[0].contains("NO_SUCH_TABLE"),
             qPrintable(built.errors[0]));
    QVERIFY(printedTexts(built).isEmpty());
    QVERIFY(!m_patients->isActive());
}

void TestReportDataSet::unknownFieldOrRowPrintsNothing()
{
    ReportDataSet source(*m_patients);
    source.open();
    QCOMPARE(source.displayText(0, "NO_SUCH_FIELD"), QString());
    QVERIFY(source.value(0, "NO_SUCH_FIELD").isNull());
    // The status reaction is not asked about a row that does not exist.
    QCOMPARE(source.displayText(3, "STATUS"), QString());
    // Row 3 is one past the end and -1 is before the start; m_statusRows staying empty shows the
    // reaction is never called for them.
    QCOMPARE(source.displayText(-1, "STATUS"), QString());
    QVERIFY(m_statusRows.isEmpty());
    QVERIFY(source.value(3, "NOME").isNull());
}

QTEST_MAIN(TestReportDataSet)
#include "tst_reportdataset.moc"
