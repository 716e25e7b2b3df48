/*
 * Checks every bundled report template and the exact layout of its fixture output. This covers
 * dataset names, the 210 by 297 mm sheet, the position, width, font and colour of texts, rules and
 * shading, and how rows grow and flow onto further sheets. Each test builds a report with
 * buildFixtureReport or with build, which passes only the fixture run date as options. The pages
 * are then searched with findText, findTexts, textItems, lines and rects. Positions are in
 * millimetres: most are compared exactly, while near allows 0.001 mm where a value depends on text
 * measurement. TextMeasure supplies the line heights and wrapping, so expected values follow the
 * same measuring as the layout.
 */
#include "lib/report/layout.h"
#include "lib/report/text_measure.h"
#include "reports/report_catalog.h"
#include "tests/report/report_fixtures.h"

#include <QLocale>
#include <QTest>

using namespace ludora::report;
using ludora::reports::ReportKind;

Q_DECLARE_METATYPE(ReportKind)

namespace {

constexpr double mmTolerance = 0.001;
constexpr double followUpFirstRowTop = 41 + 6; // title band, then caption band

// Strictly less than the tolerance, so a difference of exactly 0.001 mm fails.
bool near(double a, double b)
{
    return std::abs(a - b) < mmTolerance;
}

BuiltReport build(ReportKind kind, ReportFixture& fixture)
{
    // Aggregate initialization sets only the first member, runDate; all other options keep their
    // defaults.
    return layoutReport(fixtureTemplate(kind), fixture.sources(), LayoutOptions{fixtureRunDate});
}

double lineHeight(const FontSpec& font)
{
    TextMeasure measure;
    return measure.lineHeight(font);
}

// Default-constructed FontSpec, compared wherever the templates' plain data text is expected.
const FontSpec arial12{};

// Words enough to fill exactly `lineCount` lines of `width` millimetres.
QString textOfLines(int lineCount, const FontSpec& font, double width)
{
    TextMeasure measure;
    QString text = "word";
    while (measure.breakLines(font, text + " word", width, true).size() <= lineCount)
        text += " word";
    return text;
}

} // namespace

class ReportTemplatesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void everyTemplateLoads_data();
    void everyTemplateLoads();
    void recordSheetPlacesEveryText_data();
    void recordSheetPlacesEveryText();
    void recordSheetRulesAndFonts();
    void recordSheetSiblingsRowsEverySixMillimetres();
    void recordSheetSiblingsBeyondTheSheetContinue();
    void recordSheetWithoutDataPrintsCaptionsOnly();
    void sessionLayout();
    void sessionWithoutRowsPrintsFixedTexts();
    void followUpTitleAndCaptions_data();
    void followUpTitleAndCaptions();
    void reassessmentRowsFollowTheirHeight();
    void reassessmentTallRowMovesWholeUnderRepeatedCaptions();
    void referralsShadeOddRowsBehindBothLines();
    void referralWithEmptyNotesIsRowHeight();
    void referralShadingFollowsGrowingNotes();
    void guidanceRowsInDatasetOrderWithShading();
    void caseHistoryShadesOddRowsOnEveryRun();
    void caseHistoryPrintsLongRemarkWhole();
};

void ReportTemplatesTest::everyTemplateLoads_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QStringList>("datasets");
    QTest::newRow("record sheet") << ReportKind::RecordSheet
                                  << QStringList{"frxFicha", "frxPais", "frxIrmaos"};
    QTest::newRow("session") << ReportKind::Session << QStringList{"frxSessao", "frxSessaoDet"};
    QTest::newRow("reassessments") << ReportKind::Reassessments << QStringList{"frxReavaliacao"};
    QTest::newRow("referrals") << ReportKind::Referrals << QStringList{"frxIndicacao"};
    QTest::newRow("guidance") << ReportKind::Guidance << QStringList{"frxOrientacoes"};
    QTest::newRow("case history") << ReportKind::CaseHistory << QStringList{"frxHistorico"};
}

void ReportTemplatesTest::everyTemplateLoads()
{
    QFETCH(ReportKind, kind);
    QFETCH(QStringList, datasets);
    // Loaded straight from the catalog rather than through fixtureTemplate, so this checks the
    // bundled definition itself.
    const Template report = ludora::reports::loadReport(kind);
    QStringList names = report.datasetNames();
    names.sort();
    datasets.sort();
    QCOMPARE(names, datasets);
    QCOMPARE(report.page.width, 210.0);
    QCOMPARE(report.page.height, 297.0);

    const BuiltReport built = buildFixtureReport(kind);
    // On failure, every build error is shown, one per line.
    QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors.join('\n')));
    QCOMPARE(built.pages.size(), 1);
    QVERIFY(findTexts(built.pages[0], "id").isEmpty());
    QVERIFY(findTexts(built.pages[0], "nome").isEmpty());
}

void ReportTemplatesTest::recordSheetPlacesEveryText_data()
{
    QTest::addColumn<QString>("text");
    // Zero-based index among texts that read the same. This tells apart repeated captions such as
    // "BIRTH", used once each for the patient, the father and the mother.
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    struct Row
    {
        const char* text;
        int occurrence;
        double left, top, width;
    };
    const Row rows[] = {
        {"General Data", 0, 30, 20, 160},
        {"Data in 02/04/2008", 0, 30, 41, 51},
        {"ID", 0, 30, 49, 21},
        {"15", 0, 75.5, 48, 55},
        {"NAME", 0, 30, 54, 21},
        {"Maria Clara Souza", 0, 75.5, 54, 114},
        {"BIRTH", 0, 30, 60, 21},
        {"14/08/2000", 0, 75.5, 60, 55},
        {"REGISTER", 0, 30, 66, 38},
        {"10/05/2007", 0, 75.5, 66, 55},
        {"EXIT", 0, 30, 72, 38},
        {"STATUS", 0, 30, 78, 38},
        {"Active", 0, 75.5, 78, 55},
        {"PHONE", 0, 30, 84, 38},
        {"(11) 3456-7890", 0, 75.5, 84, 55},
        {"PHONE (2)", 0, 30, 90, 38},
        {"(11) 23456-7890", 0, 75.5, 90, 55}, // a mobile number of eleven digits
        {"ADDRESS", 0, 30, 96, 38},
        {"Rua das Flores, 120", 0, 75.5, 96, 114},
        {"NEIGHBOURHOOD", 0, 30, 102, 40},
        {"Centro", 0, 75.5, 102, 114},
        {"CITY", 0, 30, 108, 38},
        {"Campinas", 0, 75.5, 108, 114},
        {"STATE", 0, 30, 114, 38},
        {"SP", 0, 75.5, 114, 55},
        {"ZIP CODE", 0, 30, 120, 38},
        {"13010050", 0, 75.5, 120, 55},
        {"INDICATION", 0, 30, 126, 38},
        {"School", 0, 75.5, 126, 114},
        {"EDUCATION", 0, 30, 132, 38},
        {"Primary", 0, 75.5, 132, 55},
        {"SCHOOL", 0, 30, 138, 38},
        {"Escola Azul", 0, 75.5, 138, 114},
        {"CHARACTER", 0, 30, 144, 38},
        {"Shy", 0, 75.5, 144, 55},
        {"PSYCHOTHERAPIST", 0, 29.7, 150.1, 44},
        {"Ana Lima", 0, 76, 150, 114},
        {"PARENTS", 0, 30, 164, 51},
        {"FATHER", 0, 30, 170.5, 38},
        {"Jose Souza", 0, 71, 170.4, 119},
        {"BIRTH", 1, 30, 175.8, 38},
        {"02/01/1970", 0, 71, 175.8, 59},
        {"PHONE", 1, 30, 181.6, 38},
        {"(home/off/cel)", 0, 46, 181.3, 23},
        {"(11) 3456-7890", 1, 71, 181.6, 38},
        {"(  ) 3456-7890", 0, 111, 181.6, 38},
        {"(11) 9876-5432", 0, 152, 181.6, 38},
        {"PROFESSION", 0, 30, 186.8, 38},
        {"Engineer", 0, 71, 186.8, 85},
        {"EDUCATION", 1, 30, 192.2, 38},
        {"University", 0, 71, 192.2, 85},
        {"MOTHER", 0, 30, 201.6, 38},
        {"Rita Souza", 0, 71, 201.6, 119},
        {"BIRTH", 2, 30, 206.8, 38},
        {"04/03/1972", 0, 71, 206.8, 60},
        {"PHONE", 2, 30, 212.3, 38},
        {"(home/off/cel)", 1, 46, 212.3, 23},
        {"(11) 3456-7890", 2, 71, 212.3, 38},
        {"PROFESSION", 1, 30, 217.7, 38},
        {"Teacher", 0, 71, 217.7, 85},
        {"EDUCATION", 2, 30, 223.2, 38},
        {"University", 1, 71, 223.2, 85},
        {"SIBLINGS", 0, 30, 234.2, 51},
    };
    // The row tag joins text and occurrence, for example "BIRTH #1".
    for (const Row& row : rows)
        QTest::addRow("%s #%d", row.text, row.occurrence)
            << QString::fromUtf8(row.text) << row.occurrence << row.left << row.top << row.width;
}

void ReportTemplatesTest::recordSheetPlacesEveryText()
{
    QFETCH(QString, text);
    QFETCH(int, occurrence);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    // Static, so the record sheet is built once and shared by every data row; the fixture does not
    // change between rows.
    static const BuiltReport built = buildFixtureReport(ReportKind::RecordSheet);
    const QList<TextItem> found = findTexts(built.pages[0], text);
    QVERIFY2(occurrence < found.size(), qPrintable(QString("found %1 times").arg(found.size())));
    const TextItem& item = found[occurrence];
    QCOMPARE(item.box.left(), left);
    QCOMPARE(item.box.top(), top);
    QCOMPARE(item.box.width(), width);
}

void ReportTemplatesTest::recordSheetRulesAndFonts()
{
    const BuiltReport built = buildFixtureReport(ReportKind::RecordSheet);
    const BuiltPage& page = built.pages[0];
    const QList<LineItem> rules = lines(page);
    // Three horizontal rules, each running from 30 to 190 mm.
    QCOMPARE(rules.size(), 3);
    const double ruleTops[] = {47, 170, 240.2};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rules[i].from, QPointF(30, ruleTops[i]));
        QCOMPARE(rules[i].to, QPointF(190, ruleTops[i]));
    }
    const TextItem title = findText(page, "General Data");
    QCOMPARE(title.font, (FontSpec{"Verdana", 36, false, false}));
    TextMeasure measure;
    // Centring between the rules' ends: the gap from 30 mm to the text's start must equal the gap
    // from its measured end to 190 mm.
    QVERIFY(near(title.origin.x() - 30, 190 - (title.origin.x() + measure.width(title.font, title.text))));
    QCOMPARE(findText(page, "Data in 02/04/2008").font, (FontSpec{"Verdana", 12, true, false}));
    QCOMPARE(findText(page, "SIBLINGS").font, (FontSpec{"Verdana", 12, true, false}));
    QCOMPARE(findTexts(page, "(home/off/cel)")[0].font, (FontSpec{"Arial", 10, false, false}));
    QCOMPARE(findText(page, "Maria Clara Souza").font, arial12);
    QCOMPARE(findText(page, "Maria Clara Souza").color, QColor(Qt::black));
    // No rectangles, so the record sheet has no shading.
    QVERIFY(rects(page).isEmpty());
}

void ReportTemplatesTest::recordSheetSiblingsRowsEverySixMillimetres()
{
    const BuiltReport built = buildFixtureReport(ReportKind::RecordSheet);
    const BuiltPage& page = built.pages[0];
    const char* names[] = {"Pedro Souza", "Lia Souza", "Davi Souza"};
    const char* births[] = {"01/02/1999", "07/06/2001", "30/09/2003"};
    for (int i = 0; i < 3; ++i) {
        // Rows are spaced 6 mm apart from 240.9 mm, giving tops of 240.9, 246.9 and 252.9 mm.
        const double top = 240.9 + 6 * i;
        QCOMPARE(findText(page, names[i]).box, QRectF(30, top, 118, lineHeight(arial12)));
        QCOMPARE(findText(page, births[i]).box.topLeft(), QPointF(151, top));
        QCOMPARE(findText(page, births[i]).box.width(), 51.0);
    }
}

// Nine rows fit under the list's place; the rest continue on a second sheet.
void ReportTemplatesTest::recordSheetSiblingsBeyondTheSheetContinue()
{
    ReportFixture fixture = recordSheetFixture();
    ReportTable& siblings = fixture.table("frxIrmaos");
    siblings = ReportTable();
    for (int i = 1; i <= 11; ++i)
        siblings.append({{"NOME", QStringLiteral("Sibling %1").arg(i)}, {"NASCIMENTO", QDate(2000, 1, i)}});
    const BuiltReport built = build(ReportKind::RecordSheet, fixture);
    QCOMPARE(built.pages.size(), 2);
    // Row 9 starts at 240.9 + 8 × 6 = 288.9 mm. Row 10 would start at 294.9 mm, so it moves to the
    // second sheet at 20 mm.
    QCOMPARE(findText(built.pages[0], "Sibling 9").box.top(), 240.9 + 48);
    QVERIFY(findTexts(built.pages[0], "Sibling 10").isEmpty());
    QCOMPARE(findText(built.pages[1], "Sibling 10").box.topLeft(), QPointF(30, 20));
    QCOMPARE(findText(built.pages[1], "Sibling 11").box.top(), 26.0);
    // The second sheet holds only a name and a birth date for each of the two moved rows: no
    // caption and no page number.
    QCOMPARE(textItems(built.pages[1]).size(), 4);
}

void ReportTemplatesTest::recordSheetWithoutDataPrintsCaptionsOnly()
{
    ReportFixture empty;
    // Calling table() creates each dataset with no rows, so the datasets exist but are empty.
    empty.table("frxFicha");
    empty.table("frxPais");
    empty.table("frxIrmaos");
    const BuiltReport built = build(ReportKind::RecordSheet, empty);
    QVERIFY(built.errors.isEmpty());
    QCOMPARE(built.pages.size(), 1);
    QCOMPARE(findText(built.pages[0], "SIBLINGS").box.top(), 234.2);
    // The patient, father and mother blocks each have their own "PHONE" caption.
    QCOMPARE(findTexts(built.pages[0], "PHONE").size(), 3);
    // The heading's 2 texts, 18 patient captions, 13 parents captions and the siblings caption.
    QCOMPARE(textItems(built.pages[0]).size(), 34);
}

void ReportTemplatesTest::sessionLayout()
{
    const BuiltReport built = buildFixtureReport(ReportKind::Session);
    const BuiltPage& page = built.pages[0];
    // The title box spans 53 to 157 mm, centred on the 210 mm sheet.
    QCOMPARE(findText(page, "Session").box, QRectF(53, 14, 104, lineHeight({"Verdana", 32})));
    QCOMPARE(findText(page, "Date").box.topLeft(), QPointF(21, 33));
    QVERIFY(findText(page, "Date").font.bold);
    // The leading space and the two spaces between date and time are part of the printed text.
    const TextItem dateTime = findText(page, " 15/03/2008  14:30:00");
    QCOMPARE(dateTime.box.topLeft(), QPointF(35, 33));
    QVERIFY(!dateTime.font.bold);
    QCOMPARE(findText(page, "Client").box.topLeft(), QPointF(85, 33));
    const TextItem name = findText(page, "Maria Clara Souza");
    QCOMPARE(name.box, QRectF(101, 33, 89, lineHeight(arial12)));
    QVERIFY(!name.font.bold);
    QCOMPARE(findText(page, "Toys").box.topLeft(), QPointF(21, 41));
    QCOMPARE(findText(page, "Notes").box.topLeft(), QPointF(90, 41));

    const QList<LineItem> rules = lines(page);
    QCOMPARE(rules.size(), 3);
    QCOMPARE(rules[0].from, QPointF(20, 40));
    QCOMPARE(rules[0].to, QPointF(190, 40));
    QCOMPARE(rules[0].style, LineStyle::Solid);
    QCOMPARE(rules[1].from, QPointF(20, 47));
    QCOMPARE(rules[1].to, QPointF(80, 47));
    QCOMPARE(rules[1].style, LineStyle::Dotted);
    QCOMPARE(rules[2].from, QPointF(90, 47.2));
    QCOMPARE(rules[2].to, QPointF(190, 47.2));
    QCOMPARE(rules[2].style, LineStyle::Dotted);

    // Data rows begin 7.2 mm below the captions' top of 41 mm, at 48.2 mm.
    const double dataTop = 41 + 7.2;
    const char* toys[] = {"Dolls", "Blocks", "Puppets"};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(findText(page, toys[i]).box, QRectF(20, dataTop + 6 * i, 59, lineHeight(arial12)));

    // The notes wrap at 100 mm beside the toys, one line under the other, the paragraph break kept.
    QList<TextItem> notes;
    for (const TextItem& item : textItems(page))
        if (item.box.left() == 90 && item.box.top() >= dataTop)
            notes.append(item);
    QVERIFY(notes.size() >= 3);
    TextMeasure measure;
    for (int i = 0; i < notes.size(); ++i) {
        // Each note line sits exactly one Arial 12 line height below the one before it.
        QCOMPARE(notes[i].box.top(), dataTop + i * lineHeight(arial12));
        QVERIFY(measure.width(arial12, notes[i].text) <= 100);
    }
    QVERIFY(notes[0].text.startsWith("Played with the dolls"));
    QCOMPARE(notes.last().text, QString("Asked to come back next week."));
}

void ReportTemplatesTest::sessionWithoutRowsPrintsFixedTexts()
{
    ReportFixture empty;
    empty.table("frxSessao");
    empty.table("frxSessaoDet");
    const BuiltReport built = build(ReportKind::Session, empty);
    QStringList texts;
    for (const TextItem& item : textItems(built.pages[0]))
        texts.append(item.text);
    // The comparison follows the page's item order. With no session row, the date and time text is
    // left as three spaces.
    QCOMPARE(texts, (QStringList{"Session", "Date", "   ", "Client", "Maria Clara Souza", "Toys", "Notes"}));
}

void ReportTemplatesTest::followUpTitleAndCaptions_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("titleLeft");
    QTest::addColumn<double>("titleWidth");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<double>>("captionLefts");
    QTest::addColumn<double>("captionSize");
    QTest::addColumn<QLineF>("rule");
    // Captions sit at 41 mm, and each report's single rule lies 5.3 or 5.5 mm below them.
    QTest::newRow("reassessments") << ReportKind::Reassessments << "Revaluations" << 53.0 << 104.0
                                   << QStringList{"DATE", "NOTES"} << QList<double>{21, 58} << 12.0
                                   << QLineF(20.9, 41 + 5.3, 190.9, 41 + 5.3);
    QTest::newRow("referrals") << ReportKind::Referrals << "Recommendations" << 50.9 << 108.2
                               << QStringList{"DATE", "SUGGESTION"} << QList<double>{21, 51} << 12.0
                               << QLineF(20.7, 41 + 5.5, 191.7, 41 + 5.5);
    QTest::newRow("guidance") << ReportKind::Guidance << "Guidelines" << 50.9 << 108.2
                              << QStringList{"KIND OF GUIDANCE", "DATE", "GUIDANCE"}
                              << QList<double>{21, 72, 101} << 12.0
                              << QLineF(20.7, 41 + 5.5, 191.7, 41 + 5.5);
    QTest::newRow("case history") << ReportKind::CaseHistory << "Case History" << 53.0 << 104.0
                                  << QStringList{"DATE", "NOTE"} << QList<double>{21, 66} << 10.0
                                  << QLineF(21, 41 + 5.5, 192, 41 + 5.5);
}

void ReportTemplatesTest::followUpTitleAndCaptions()
{
    QFETCH(ReportKind, kind);
    QFETCH(QString, title);
    QFETCH(double, titleLeft);
    QFETCH(double, titleWidth);
    QFETCH(QStringList, captions);
    QFETCH(QList<double>, captionLefts);
    QFETCH(double, captionSize);
    QFETCH(QLineF, rule);
    const BuiltReport built = buildFixtureReport(kind);
    const BuiltPage& page = built.pages[0];

    const TextItem titleItem = findText(page, title);
    QCOMPARE(titleItem.box.left(), titleLeft);
    QCOMPARE(titleItem.box.top(), 14.0);
    QCOMPARE(titleItem.box.width(), titleWidth);
    // The box centre is left plus half the width, for example 53 + 104 / 2 = 105 or 50.9 + 108.2 /
    // 2 = 105.
    QVERIFY(near(titleItem.box.center().x(), 105)); // centred on the sheet
    QCOMPARE(titleItem.font, (FontSpec{"Verdana", 32, false, false}));

    const TextItem client = findText(page, "Client");
    // The caption box is as high as a bold Arial 12 line, like the identifier and name beside it.
    QCOMPARE(client.box, QRectF(21, 33, 22, lineHeight({"Arial", 12, true})));
    const TextItem id = findText(page, "15/07");
    QCOMPARE(id.box, QRectF(44, 33, 17, lineHeight({"Arial", 12, true})));
    QVERIFY(id.font.bold);
    const TextItem name = findText(page, "Maria Clara Souza");
    QCOMPARE(name.box, QRectF(66, 33, 126, lineHeight({"Arial", 12, true})));
    QVERIFY(name.font.bold);

    for (int i = 0; i < captions.size(); ++i) {
        const TextItem caption = findText(page, captions[i]);
        QCOMPARE(caption.box.topLeft(), QPointF(captionLefts[i], 41));
        QCOMPARE(caption.font.pointSize, captionSize);
        QVERIFY(!caption.font.bold);
    }
    const QList<LineItem> rules = lines(page);
    // The rule under the captions is the only line on the page.
    QCOMPARE(rules.size(), 1);
    QCOMPARE(QLineF(rules[0].from, rules[0].to), rule);
}

void ReportTemplatesTest::reassessmentRowsFollowTheirHeight()
{
    ReportFixture fixture = reassessmentFixture();
    // Eight lines wide enough to fill the 132 mm notes column.
    const QString eightLines = textOfLines(8, arial12, 132);
    ReportFixture tall;
    tall.table("frxReavaliacao").append({{"DATA", QDate(2008, 3, 1)}, {"OBSERVACOES", "One line."}});
    tall.table("frxReavaliacao").append({{"DATA", QDate(2008, 3, 2)}, {"OBSERVACOES", eightLines}});
    tall.table("frxReavaliacao").append({{"DATA", QDate(2008, 3, 3)}, {"OBSERVACOES", "After."}});

    const BuiltReport oneLine = build(ReportKind::Reassessments, fixture);
    QCOMPARE(findText(oneLine.pages[0], "01/03/2008").box.topLeft(), QPointF(21, followUpFirstRowTop));
    QCOMPARE(findText(oneLine.pages[0], "Better at school.").box.topLeft(), QPointF(58, followUpFirstRowTop));
    // One-line rows are spaced 5 mm apart.
    QCOMPARE(findText(oneLine.pages[0], "15/03/2008").box.top(), followUpFirstRowTop + 5);
    QCOMPARE(findText(oneLine.pages[0], "31/03/2008").box.top(), followUpFirstRowTop + 10);
    QVERIFY(rects(oneLine.pages[0]).isEmpty());

    const BuiltReport built = build(ReportKind::Reassessments, tall);
    const BuiltPage& page = built.pages[0];
    TextMeasure measure;
    const QStringList wrapped = measure.breakLines(arial12, eightLines, 132, true);
    QCOMPARE(wrapped.size(), 8);
    const double secondRowTop = followUpFirstRowTop + 5;
    // The eight-line row grows by its full height, so the next row starts eight Arial 12 line
    // heights below that row's top.
    QCOMPARE(findText(page, "03/03/2008").box.top(), secondRowTop + 8 * lineHeight(arial12));
    QCOMPARE(findText(page, "After.").box.top(), secondRowTop + 8 * lineHeight(arial12));
}

void ReportTemplatesTest::reassessmentTallRowMovesWholeUnderRepeatedCaptions()
{
    const QString eightLines = textOfLines(8, arial12, 132);
    ReportFixture fixture;
    ReportTable& rows = fixture.table("frxReavaliacao");
    const int oneLineRows = 45; // leaves 297 - 47 - 225 = 25 mm, less than eight lines
    for (int i = 0; i < oneLineRows; ++i)
        rows.append({{"DATA", QDate(2008, 1, 1).addDays(i)}, {"OBSERVACOES", QString("Row %1").arg(i + 1)}});
    rows.append({{"DATA", QDate(2008, 6, 1)}, {"OBSERVACOES", eightLines}});
    rows.append({{"DATA", QDate(2008, 6, 2)}, {"OBSERVACOES", "Last"}});

    const BuiltReport built = build(ReportKind::Reassessments, fixture);
    QCOMPARE(built.pages.size(), 2);
    // The 45th row starts at 47 + 44 × 5 = 267 mm.
    QCOMPARE(findText(built.pages[0], "Row 45").box.top(), followUpFirstRowTop + 44 * 5);
    // The tall row does not fit and moves to the next sheet whole, leaving none of its lines
    // behind.
    QVERIFY(findTexts(built.pages[0], "01/06/2008").isEmpty());

    const BuiltPage& second = built.pages[1];
    // Without printer options, the continuation sheet repeats the captions at 0 mm and does not
    // repeat the title.
    QCOMPARE(findText(second, "DATE").box.topLeft(), QPointF(21, 0));
    QCOMPARE(findText(second, "NOTES").box.topLeft(), QPointF(58, 0));
    QCOMPARE(lines(second).size(), 1);
    // The first moved row starts 6 mm below the repeated captions.
    QCOMPARE(findText(second, "01/06/2008").box.top(), 6.0);
    int noteLines = 0;
    for (const TextItem& item : textItems(second))
        noteLines += item.box.left() == 58 && item.text.startsWith("word");
    QCOMPARE(noteLines, 8);
    QCOMPARE(findText(second, "Last").box.top(), 6 + 8 * lineHeight(arial12));
    QVERIFY(findTexts(built.pages[1], "Revaluations").isEmpty());
}

void ReportTemplatesTest::referralsShadeOddRowsBehindBothLines()
{
    const BuiltReport built = buildFixtureReport(ReportKind::Referrals);
    const BuiltPage& page = built.pages[0];
    const double rowHeight = 12.15;
    const QList<RectItem> shading = rects(page);
    QCOMPARE(shading.size(), 3);
    const int shadedRows[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const double rowTop = followUpFirstRowTop + shadedRows[i] * rowHeight;
        // Shading starts 0.15 mm below the row's top and is 12 mm high. It covers zero-based rows
        // 0, 2 and 4, which are the first, third and fifth rows.
        QCOMPARE(shading[i].rect, QRectF(20.8, rowTop + 0.15, 171, 12));
        QCOMPARE(shading[i].fill, QColor(239, 239, 239));
    }
    const QList<TextItem> captions = findTexts(page, "Notes:");
    QCOMPARE(captions.size(), 5);
    for (int row = 0; row < 5; ++row) {
        const double rowTop = followUpFirstRowTop + row * rowHeight;
        // The day is zero-padded to two digits, so row 0 gives "01/03/2008".
        const TextItem date = findText(page, QString("%1/03/2008").arg(row + 1, 2, 10, QChar('0')));
        QCOMPARE(date.box, QRectF(21, rowTop, 27, lineHeight(arial12)));
        QCOMPARE(findText(page, QString("Speech therapist %1").arg(row + 1)).box.topLeft(),
                 QPointF(51, rowTop));
        QCOMPARE(captions[row].box.topLeft(), QPointF(21, rowTop + 6));
        const QList<TextItem> notes = findTexts(page, "Contact the clinic.");
        QCOMPARE(notes[row].box.topLeft(), QPointF(51, rowTop + 6));
        QCOMPARE(notes[row].font, (FontSpec{"Courier New", 12, false, false}));
        QCOMPARE(notes[row].color, QColor(0, 0, 128));
        if (row % 2 == 0) {
            const QRectF shade = shading[row / 2].rect;
            // Any x inside the 171 mm width would do. The point is that the shading covers both
            // the date line and the "Notes:" line.
            QVERIFY(shade.contains(QPointF(100, captions[row].box.center().y())));
            QVERIFY(shade.contains(QPointF(100, date.box.center().y())));
        }
    }
    // The shading is painted first, under the texts.
    qsizetype firstShade = -1, firstDate = -1;
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        if (firstShade < 0 && std::holds_alternative<RectItem>(page.items[i]))
            firstShade = i;
        if (const auto* text = std::get_if<TextItem>(&page.items[i]); text && text->text == "01/03/2008")
            firstDate = i;
    }
    // Order in page.items is the painting order, so the first rectangle must come before the first
    // row's date.
    QVERIFY(firstShade < firstDate);
}

void ReportTemplatesTest::referralWithEmptyNotesIsRowHeight()
{
    ReportFixture fixture;
    fixture.table("frxIndicacao")
        .append({{"DATA", QDate(2008, 3, 1)}, {"INDICACAO", "Neurologist"}, {"OBSERVACOES", ""}});
    fixture.table("frxIndicacao")
        .append({{"DATA", QDate(2008, 3, 2)}, {"INDICACAO", "Dentist"}, {"OBSERVACOES", QVariant()}});
    fixture.table("frxIndicacao")
        .append({{"DATA", QDate(2008, 3, 3)}, {"INDICACAO", "Oculist"}, {"OBSERVACOES", "x"}});
    const BuiltReport built = build(ReportKind::Referrals, fixture);
    const BuiltPage& page = built.pages[0];
    QCOMPARE(findTexts(page, "Notes:").size(), 3);
    QCOMPARE(findText(page, "02/03/2008").box.top(), followUpFirstRowTop + 12.15);
    QCOMPARE(findText(page, "03/03/2008").box.top(), followUpFirstRowTop + 2 * 12.15);
}

void ReportTemplatesTest::referralShadingFollowsGrowingNotes()
{
    ReportFixture fixture;
    const QString longNotes = QString("Call the family doctor first. ").repeated(8).trimmed();
    fixture.table("frxIndicacao")
        .append({{"DATA", QDate(2008, 3, 1)}, {"INDICACAO", "Neurologist"}, {"OBSERVACOES", longNotes}});
    fixture.table("frxIndicacao")
        .append({{"DATA", QDate(2008, 3, 2)}, {"INDICACAO", "Dentist"}, {"OBSERVACOES", "x"}});
    const BuiltReport built = build(ReportKind::Referrals, fixture);
    const BuiltPage& page = built.pages[0];
    const FontSpec courier{"Courier New", 12};
    TextMeasure measure;
    // The notes column is 140 mm wide in Courier New 12.
    const int noteLines = int(measure.breakLines(courier, longNotes, 140, true).size());
    QVERIFY(noteLines >= 3);
    // The row ends 6 mm below its top plus one Courier line height per note line. The shading
    // stretches down to that point and the next row starts there.
    const double rowBottom = followUpFirstRowTop + 6 + noteLines * lineHeight(courier);
    const QList<RectItem> shading = rects(page);
    QCOMPARE(shading.size(), 1);
    QVERIFY(near(shading[0].rect.top(), followUpFirstRowTop + 0.15));
    QVERIFY(near(shading[0].rect.bottom(), rowBottom));
    QVERIFY(near(findText(page, "02/03/2008").box.top(), rowBottom));
}

void ReportTemplatesTest::guidanceRowsInDatasetOrderWithShading()
{
    const BuiltReport built = buildFixtureReport(ReportKind::Guidance);
    const BuiltPage& page = built.pages[0];
    const char* dates[] = {"02/03/2008", "09/03/2008", "03/03/2008", "08/03/2008"};
    const QList<TextItem> family = findTexts(page, "Family");
    const QList<TextItem> school = findTexts(page, "School");
    QCOMPARE(family.size(), 2);
    QCOMPARE(school.size(), 2);
    const TextItem kinds[] = {family[0], family[1], school[0], school[1]};
    for (int row = 0; row < 4; ++row) {
        // Guidance rows are spaced 5.15 mm apart. They keep the dataset's order, two "Family" rows
        // then two "School" rows, with dates not sorted.
        const double top = followUpFirstRowTop + row * 5.15;
        QVERIFY(near(kinds[row].box.top(), top));
        QCOMPARE(kinds[row].box.left(), 21.0);
        const TextItem date = findText(page, dates[row]);
        QVERIFY(near(date.box.top(), top));
        QCOMPARE(date.box.left(), 72.0);
    }
    const TextItem content = findText(page, "Limits.");
    QCOMPARE(content.box.topLeft(), QPointF(101, followUpFirstRowTop));
    QCOMPARE(content.font, (FontSpec{"Courier New", 12}));
    QCOMPARE(content.color, QColor(0, 0, 128));
    const QList<RectItem> shading = rects(page);
    QCOMPARE(shading.size(), 2);
    QVERIFY(near(shading[0].rect.top(), followUpFirstRowTop + 0.15));
    QVERIFY(near(shading[0].rect.height(), 5));
    // The second shade covers row 2, with the same 0.15 mm offset as the first.
    QVERIFY(near(shading[1].rect.top(), followUpFirstRowTop + 2 * 5.15 + 0.15));
}

void ReportTemplatesTest::caseHistoryShadesOddRowsOnEveryRun()
{
    const Template report = fixtureTemplate(ReportKind::CaseHistory);
    ReportFixture fixture = caseHistoryFixture();
    for (int run = 1; run <= 2; ++run) {
        // The same template and fixture are laid out twice without options. Each run must give the
        // same shading, and the template's "Shading" object must still be visible afterwards.
        const BuiltReport built = layoutReport(report, fixture.sources());
        const QList<RectItem> shading = rects(built.pages[0]);
        QCOMPARE(shading.size(), 2);
        // Case history shading has no offset and is 6 mm high, covering rows 0 and 2 at 47 and 59
        // mm.
        QCOMPARE(shading[0].rect, QRectF(21, followUpFirstRowTop, 171, 6));
        QCOMPARE(shading[1].rect, QRectF(21, followUpFirstRowTop + 12, 171, 6));
        QCOMPARE(shading[0].fill, QColor(238, 238, 238));
        const TextItem note = findText(built.pages[0], "Started play therapy.");
        // Row 1's note sits at 47 + 6 = 53 mm, between the two shaded rows.
        QCOMPARE(note.box.topLeft(), QPointF(66, followUpFirstRowTop + 6));
        QCOMPARE(note.font, (FontSpec{"Arial", 10}));
    }
    QVERIFY(report.findObject("Shading")->visible);
}

// A remark of up to 120 characters prints whole, wrapped in its 126 mm column; the row and its shading grow.
void ReportTemplatesTest::caseHistoryPrintsLongRemarkWhole()
{
    const QString remark =
        QString("Mother reports nightmares twice a week since the move; ").repeated(3).left(120);
    ReportFixture fixture;
    fixture.table("frxHistorico").append({{"DATA", QDate(2008, 1, 1)}, {"NOTA", remark}});
    fixture.table("frxHistorico").append({{"DATA", QDate(2008, 1, 2)}, {"NOTA", "Short."}});
    const BuiltReport built = build(ReportKind::CaseHistory, fixture);
    const BuiltPage& page = built.pages[0];
    const FontSpec arial10{"Arial", 10};
    QStringList printed;
    for (const TextItem& item : textItems(page))
        if (item.box.left() == 66 && item.box.top() >= followUpFirstRowTop && item.text != "Short.")
            printed.append(item.text);
    QVERIFY(printed.size() >= 2);
    // Joined with single spaces, the lines must equal the remark with its whitespace collapsed.
    // This shows that lines break only at blanks and that no character is lost.
    QCOMPARE(printed.join(' '), remark.simplified());
    // The row is as high as its Arial 10 lines, and both the shading and the second row's top
    // follow from that height.
    const double rowHeight = printed.size() * lineHeight(arial10);
    const QList<RectItem> shading = rects(page);
    QCOMPARE(shading.size(), 1);
    QVERIFY(near(shading[0].rect.height(), rowHeight));
    QVERIFY(near(findText(page, "Short.").box.top(), followUpFirstRowTop + rowHeight));
}

QTEST_MAIN(ReportTemplatesTest)
#include "tst_report_templates.moc"
