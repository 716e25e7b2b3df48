/*
 * Runs the data module's report functions over a real server and checks what they print. dm,
 * direct and scalar come from DataModuleFixture: init makes a new data module with patients 15 and
 * 16 and guidance types 1 and 2, and cleanup drops the module. Each test writes rows directly,
 * puts qryPaciente on a patient with locate, sets Periodo where a date range applies, prints, and
 * searches the texts. The helpers flatten a BuiltReport into its non-empty texts, into one string
 * of words, or into the index of an exact text.
 */
#include "lib/dataset/error.h"
#include "lib/report/built_report.h"
#include "reports/report_catalog.h"
#include "tests/data/datamodulefixture.h"

#include <QTest>

using ludora::report::BuiltReport;
using ludora::report::TextItem;

namespace {

// Every printed line of the report, in painting order.
QStringList printed(const BuiltReport& built)
{
    QStringList texts;
    for (const auto& page : built.pages)
        for (const TextItem& item : ludora::report::textItems(page))
            if (!item.text.isEmpty())
                texts << item.text;
    return texts;
}

// The report's text as one run of words.
QString printedWords(const BuiltReport& built)
{
    // Joining with spaces and simplifying collapses line breaks and repeated blanks, so a phrase
    // spread over several items, or over several lines of one item, still matches as long as it
    // breaks at a space.
    return printed(built).join(u' ').simplified();
}

// Where `text` first prints, -1 when it does not.
int printedAt(const BuiltReport& built, const QString& text)
{
    // Matches a whole item, not a substring: "15" does not match "15/07". A missing text gives -1,
    // so an order check like printedAt(a) < printedAt(b) passes when a is absent; tests check >= 0
    // first where that matters.
    return int(printed(built).indexOf(text));
}

ds::DayCount day(int y, int m, int d)
{
    // Periodo takes day counts, not QDates.
    return ds::toDayCount(QDate(y, m, d));
}

} // namespace

// The report queries and runs of the data module, on the real server.
class TestReports : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropDataModule(); }

    void periodIncludesBothEnds_data();
    void periodIncludesBothEnds();
    void titleNumberAndYear_data();
    void titleNumberAndYear();
    void titleWithoutRegistrationDateIsTheNumber();
    void recordSheetPrintsTheBareNumberAndLookups();
    void statusTexts_data();
    void statusTexts();
    void parentsSideBySide_data();
    void parentsSideBySide();
    void sessionReportCurrentOrLatest();
    void rowOrders();
    void pendingEditIsSavedBeforePrinting();
    void unsavableEditStopsTheReport();
    void longRemarkPrintsWhole();
    void queriesClosedAfterEveryRun();

private:
    // Writes one row for patient 15; any table name other than the first three, HISTORICO
    // included, goes to HISTORICO, and guidance rows always take type 1.
    void addRow(const QString& table, int id, const QDate& date, const QString& text);
};

void TestReports::init()
{
    newDataModule();
    addPatient(15, "Ana Souza", QDate(2007, 5, 10));
    addPatient(16, "Bia Lima", QDate(2008, 1, 1));
    // The descriptions decide the order of guidance groups in rowOrders: Escolar sorts before
    // Familiar.
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Familiar')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (2, 'Escolar')");
}

void TestReports::addRow(const QString& table, int id, const QDate& date, const QString& text)
{
    if (table == u"REAVALIACAO")
        direct.execute("INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (:ID, 15, :D, :T)",
                       {{"ID", id}, {"D", date}, {"T", text}});
    else if (table == u"INDICACAO")
        direct.execute("INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO) VALUES (:ID, 15, :D, :T)",
                       {{"ID", id}, {"D", date}, {"T", text}});
    else if (table == u"ORIENTACAO")
        direct.execute(
            "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (:ID, 1, 15, :D, :T)",
            {{"ID", id}, {"D", date}, {"T", text}});
    else
        direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (:ID, 15, :D, :T)",
                       {{"ID", id}, {"D", date}, {"T", text}});
}

void TestReports::periodIncludesBothEnds_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("reassessments") << "REAVALIACAO";
    QTest::newRow("referrals") << "INDICACAO";
    QTest::newRow("guidance") << "ORIENTACAO";
}

void TestReports::periodIncludesBothEnds()
{
    QFETCH(QString, table);
    // The 29 February and 1 April rows lie one day outside March 2008 on each side; row 5 is dated
    // inside it but moved to patient 16 just below.
    addRow(table, 1, QDate(2008, 2, 29), "leapday");
    addRow(table, 2, QDate(2008, 3, 1), "firstday");
    addRow(table, 3, QDate(2008, 3, 31), "lastday");
    addRow(table, 4, QDate(2008, 4, 1), "aprilday");
    addRow(table, 5, QDate(2008, 3, 15), "otherpatient");
    direct.execute("UPDATE " + table + " SET PACIENTE = 16 WHERE ID = 5");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // A period from 1 to 31 March; both end rows must print.
    dm->Periodo = {day(2008, 3, 1), day(2008, 3, 31)};

    const BuiltReport built = table == u"REAVALIACAO" ? dm->PrintReavaliacao()
                              : table == u"INDICACAO" ? dm->PrintIndicacao()
                                                      : dm->PrintOrientacoes();
    QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors.join('\n')));
    const QStringList texts = printed(built);
    QVERIFY(texts.contains("firstday"));
    QVERIFY(texts.contains("lastday"));
    QVERIFY(!texts.contains("leapday"));
    QVERIFY(!texts.contains("aprilday"));
    QVERIFY(!texts.contains("otherpatient"));
    // The period's ends are printed in day/month/year form.
    QVERIFY(texts.contains("01/03/2008"));
    QVERIFY(texts.contains("31/03/2008"));
}

void TestReports::titleNumberAndYear_data()
{
    QTest::addColumn<QDate>("registered");
    QTest::addColumn<QString>("title");
    // The title is the patient number, a slash and the registration year's last two digits:
    // patient 15 registered in 2007 prints 15/07, in 2000 prints 15/00 with the leading zero kept.
    QTest::newRow("2007") << QDate(2007, 5, 10) << "15/07";
    QTest::newRow("2000") << QDate(2000, 1, 2) << "15/00";
}

void TestReports::titleNumberAndYear()
{
    QFETCH(QDate, registered);
    QFETCH(QString, title);
    direct.execute("UPDATE PACIENTE SET CADASTRO = :C WHERE ID = 15", {{"C", registered}});
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // All four reports are built once, before the loop runs over them.
    for (const BuiltReport& built :
         {dm->PrintHistorico(), dm->PrintReavaliacao(), dm->PrintIndicacao(), dm->PrintOrientacoes()}) {
        QVERIFY(printedAt(built, title) >= 0);
        QVERIFY(printedAt(built, "Ana Souza") >= 0);
        // Exact item matches, so these fail only if some item prints just the lowercase word id or
        // nome.
        QVERIFY(printedAt(built, "id") < 0);
        QVERIFY(printedAt(built, "nome") < 0);
    }
    const BuiltReport session = dm->PrintSessao();
    QVERIFY(printedAt(session, "Ana Souza") >= 0);
    // The session report carries the name but not the number/year title.
    QVERIFY(printedAt(session, title) < 0);
}

void TestReports::titleWithoutRegistrationDateIsTheNumber()
{
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // Cleared only in the edit buffer; the header is filled from the current field value, not from
    // the stored date.
    dm->qryPacienteCADASTRO->clear();
    ludora::report::Template report = ludora::reports::loadReport(ludora::reports::ReportKind::CaseHistory);
    dm->FillReportHeader(report);
    // With no registration date the title falls back to the bare number.
    QCOMPARE(report.findObject("MemoID")->text.text, QString("15"));
    QCOMPARE(report.findObject("MemoNome")->text.text, QString("Ana Souza"));
    // Discards the cleared date, so nothing reaches the server.
    dm->qryPaciente.cancel();
}

void TestReports::recordSheetPrintsTheBareNumberAndLookups()
{
    direct.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'Calmo')");
    direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (1, 'Escola Sol')");
    direct.execute("INSERT INTO INSTRUCAO (ID, DESCRICAO) VALUES (1, 'Fundamental')");
    direct.execute("INSERT INTO TERAPEUTA (ID, NOME) VALUES (1, 'Dra. Paula')");
    direct.execute("UPDATE PACIENTE SET CARATER = 1, ESCOLA = 1, INSTRUCAO = 1, TERAPEUTA = 1 WHERE ID = 15");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    BuiltReport built = dm->PrintFicha();
    QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors.join('\n')));
    const QString words = printedWords(built);
    // printedWords searches substrings, so 15/07 is excluded explicitly: the sheet shows the plain
    // number. The birth date 10/05/2007 prints alongside the looked-up texts.
    QVERIFY2(words.contains("15") && !words.contains("15/07"), qPrintable(words));
    for (const char* looked : {"Calmo", "Escola Sol", "Fundamental", "Dra. Paula", "10/05/2007"})
        QVERIFY2(words.contains(looked), looked);

    // Without the looked-up rows the patient's row still prints.
    QVERIFY(dm->qryPaciente.locate("ID", 16));
    // Patient 16 has no lookup IDs set, yet its sheet still prints.
    built = dm->PrintFicha();
    QVERIFY(printedWords(built).contains("Bia Lima"));
}

void TestReports::statusTexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("A") << "A"
                       << "Active";
    QTest::newRow("F") << "F"
                       << "Discharged";
    QTest::newRow("S") << "S"
                       << "Suspended";
    QTest::newRow("other") << "X"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestReports::statusTexts()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    direct.execute("UPDATE PACIENTE SET STATUS = :S WHERE ID = 15", {{"S", code}});
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    const QStringList texts = printed(dm->PrintFicha());
    // Exactly the expected word appears, and none of them for X or an empty code.
    for (const QString& word : {QString("Active"), QString("Discharged"), QString("Suspended")})
        QCOMPARE(texts.contains(word), word == text);
    // The raw code itself never prints either.
    QVERIFY(!texts.contains("X"));
}

void TestReports::parentsSideBySide_data()
{
    QTest::addColumn<bool>("father");
    QTest::addColumn<bool>("mother");
    QTest::newRow("father only") << true << false;
    QTest::newRow("mother only") << false << true;
    QTest::newRow("both") << true << true;
    QTest::newRow("neither") << false << false;
}

void TestReports::parentsSideBySide()
{
    QFETCH(bool, father);
    QFETCH(bool, mother);
    // The father's row takes education 1 and the mother's takes 2, so each education text shows
    // only with its parent.
    direct.execute("INSERT INTO INSTRUCAO (ID, DESCRICAO) VALUES (1, 'Superior')");
    direct.execute("INSERT INTO INSTRUCAO (ID, DESCRICAO) VALUES (2, 'Medio')");
    if (father)
        direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME, PROFISSAO, INSTRUCAO, FONE_RES) VALUES (15, "
                       "'P', 'Carlos Souza', 'Pedreiro', 1, '1133334444')");
    if (mother)
        direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME, PROFISSAO, INSTRUCAO) VALUES (15, 'M', "
                       "'Maria Souza', 'Costureira', 2)");
    // Another patient's parents never show.
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (16, 'P', 'Outro Pai')");
    direct.execute("INSERT INTO PAIS (PACIENTE, TIPO, NOME) VALUES (16, 'M', 'Outra Mae')");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    const BuiltReport built = dm->PrintFicha();
    QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors.join('\n')));
    const QString words = printedWords(built);
    QCOMPARE(words.contains("Carlos Souza"), father);
    QCOMPARE(words.contains("Pedreiro"), father);
    QCOMPARE(words.contains("Superior"), father);
    // The father's phone, stored as digits, prints formatted.
    QCOMPARE(words.contains("(11) 3333-4444"), father);
    QCOMPARE(words.contains("Maria Souza"), mother);
    QCOMPARE(words.contains("Costureira"), mother);
    QCOMPARE(words.contains("Medio"), mother);
    QVERIFY(!words.contains("Outro Pai") && !words.contains("Outra Mae"));
    // Queried directly, the parents query yields one row for patient 15 when either or both
    // parents exist and none otherwise, so father and mother share one row rather than one each.
    dm->qryRelPais.setParam("ID", 15);
    dm->qryRelPais.open();
    QCOMPARE(dm->qryRelPais.rowCount(), father || mother ? 1 : 0);
    dm->qryRelPais.close();
}

void TestReports::sessionReportCurrentOrLatest()
{
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (1, 'Boneca')");
    direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (2, 'Bola')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (1, '2008-03-01', "
                   "'10:00', 15, 'early notes')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (2, '2008-03-08', "
                   "'09:00', 15, 'later notes')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (3, '2009-01-01', "
                   "'09:00', 16, 'other patient')");
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (1, 1)");
    direct.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (2, 2)");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // With the session query open and on its first row, 1 March, the report prints that session
    // and its toys only.
    dm->qryConsulta.first();

    QStringList texts = printed(dm->PrintSessao());
    QVERIFY(texts.contains("early notes"));
    QVERIFY(texts.contains("Boneca"));
    QVERIFY(!texts.contains("Bola") && !texts.contains("later notes"));

    // With the query closed, the report takes the latest session, 8 March with Bola, and leaves
    // the session query open.
    dm->qryConsulta.close();
    texts = printed(dm->PrintSessao());
    QVERIFY(texts.contains("later notes"));
    QVERIFY(texts.contains("Bola"));
    QVERIFY(!texts.contains("Boneca"));
    QVERIFY(dm->qryConsulta.isActive());

    // A patient without sessions: the fixed texts only.
    QVERIFY(dm->qryPaciente.locate("ID", 16));
    // Patient 16's only session is deleted and the query closed, so the report finds no session
    // and must still build without errors.
    direct.execute("DELETE FROM CONSULTA WHERE PACIENTE = 16");
    dm->qryConsulta.close();
    const BuiltReport empty = dm->PrintSessao();
    QVERIFY(empty.errors.isEmpty());
    QVERIFY(!printed(empty).contains("other patient"));
}

void TestReports::rowOrders()
{
    // Siblings are inserted as Caio, Bruno, Davi; Bruno, Caio, Davi is both their name and birth
    // order here.
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 15, 'Caio', '2012-01-01')");
    direct.execute(
        "INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (2, 15, 'Bruno', '2010-01-01')");
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (3, 15, 'Davi', '2014-01-01')");
    // History notes inserted as May, January, March must print in date order.
    addRow("HISTORICO", 4, QDate(2009, 5, 1), "may");
    addRow("HISTORICO", 5, QDate(2009, 1, 1), "january");
    addRow("HISTORICO", 6, QDate(2009, 3, 1), "march");
    // Guidance is expected grouped by type description, Escolar before Familiar, and by date
    // inside a group: fam1 (January) before fam2 (February).
    direct.execute("INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (7, 1, 15, "
                   "'2009-02-01', 'fam2')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (8, 2, 15, '2009-03-01', 'esc')");
    direct.execute("INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (9, 1, 15, "
                   "'2009-01-01', 'fam1')");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));

    const BuiltReport sheet = dm->PrintFicha();
    QVERIFY(printedAt(sheet, "Bruno") < printedAt(sheet, "Caio"));
    QVERIFY(printedAt(sheet, "Caio") < printedAt(sheet, "Davi"));

    const BuiltReport history = dm->PrintHistorico();
    QVERIFY(printedAt(history, "january") >= 0);
    QVERIFY(printedAt(history, "january") < printedAt(history, "march"));
    QVERIFY(printedAt(history, "march") < printedAt(history, "may"));

    dm->Periodo = {day(2009, 1, 1), day(2009, 12, 31)};
    const BuiltReport guidance = dm->PrintOrientacoes();
    QVERIFY(printedAt(guidance, "esc") >= 0);
    QVERIFY(printedAt(guidance, "esc") < printedAt(guidance, "fam1")); // "Escolar" before "Familiar"
    QVERIFY(printedAt(guidance, "fam1") < printedAt(guidance, "fam2"));
}

void TestReports::pendingEditIsSavedBeforePrinting()
{
    addRow("HISTORICO", 1, QDate(2009, 1, 1), "saved remark");
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // Both the patient and the history row are left being edited, unsaved.
    dm->qryPacienteNOME->setValue("Ana Souza Lima");
    dm->qryHistorico.edit();
    dm->qryHistorico.fieldByName("NOTA")->setValue("typed remark");

    // Printing saves both edits first, so the typed remark replaces the saved one in the report
    // and the new name reaches the table.
    const QStringList texts = printed(dm->PrintHistorico());
    QVERIFY(texts.contains("Ana Souza Lima"));
    QVERIFY(texts.contains("typed remark"));
    QVERIFY(!texts.contains("saved remark"));
    QVERIFY(!dm->qryPaciente.isEditing() && !dm->qryHistorico.isEditing());
    QCOMPARE(scalar("SELECT COUNT(*) FROM PACIENTE WHERE NOME = 'Ana Souza Lima'"), 1);
}

void TestReports::unsavableEditStopsTheReport()
{
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // A cleared name cannot be saved, so printing must throw before the report runs.
    dm->qryPacienteNOME->clear();
    try {
        dm->PrintHistorico();
        QFAIL("printed over a row that cannot be saved");
    } catch (const ds::Error& e) {
        QVERIFY(e.message().contains("must have a value"));
    }
    // The typed state is kept for the user to correct.
    QVERIFY(dm->qryPaciente.isEditing());
    // The report's own query was never opened.
    QVERIFY(!dm->qryRelHistorico.isActive());
    dm->qryPaciente.cancel();
}

void TestReports::longRemarkPrintsWhole()
{
    // Appends word0, word1 and so on until the joined text reaches 120 characters: word0 to word18
    // join to 122, and left(120) cuts it to end in "word17 word", so the remark breaks mid-word.
    QStringList words;
    for (int i = 0; words.join(u' ').size() < 120; ++i)
        words << QStringLiteral("word%1").arg(i);
    const QString remark = words.join(u' ').left(120);
    QCOMPARE(remark.size(), 120);
    addRow("HISTORICO", 1, QDate(2009, 1, 1), remark);
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 15));
    // The whole 120 characters must print, whether in one text or split over several.
    QVERIFY2(printedWords(dm->PrintHistorico()).contains(remark), qPrintable(remark));
}

void TestReports::queriesClosedAfterEveryRun()
{
    dm->qryPaciente.open();
    // A period wide enough that every dated report finds rows.
    dm->Periodo = {day(2000, 1, 1), day(2030, 1, 1)};
    dm->PrintFicha();
    dm->PrintSessao();
    dm->PrintReavaliacao();
    dm->PrintIndicacao();
    dm->PrintOrientacoes();
    dm->PrintHistorico();
    // Each report query, including those of PrintSessao's details and PrintFicha's parents and
    // siblings, is closed again after its run.
    for (ds::DataSet* query :
         {&dm->qryRelSessao, &dm->qryRelSessaoDet, &dm->qryRelReavaliacao, &dm->qryRelIndicacao,
          &dm->qryRelOrientacoes, &dm->qryRelFicha, &dm->qryRelPais, &dm->qryRelIrmaos, &dm->qryRelHistorico})
        QVERIFY2(!query->isActive(), qPrintable(query->name()));
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
