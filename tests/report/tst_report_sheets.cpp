/*
 * Checks how layoutReport splits a report over sheets when given printer options. These options
 * supply the fixture run date, a 10 mm bottom clearance, continuation sheets that start at the
 * first sheet's topmost object under a patient caption, and page numbers. Reassessment,
 * record-sheet and session fixtures are filled until they overflow one sheet, and the resulting
 * pages are inspected with findText, findTexts and textItems. lowestRowBottom finds the lowest
 * text on a page while ignoring the "page N of M" numbers. One test lays out without those options
 * to show that continuation then follows the template's own placement.
 */
#include "lib/report/layout.h"
#include "lib/report/text_measure.h"
#include "reports/report_catalog.h"
#include "tests/report/report_fixtures.h"
#include "tests/support/longtext.h"

#include <QLocale>
#include <QTest>

using namespace ludora::report;
using ludora::reports::ReportKind;

namespace {

// The first data row therefore starts at 47 mm.
constexpr double followUpFirstRowTop = 41 + 6; // title band, then caption band

LayoutOptions printerOptions()
{
    // Members not named here keep their default values.
    return LayoutOptions{.runDate = fixtureRunDate,
                         .bottomClearance = 10,
                         .continueAtFirstTop = true,
                         .continuationCaption = "Ana Souza (15/07)",
                         .pageNumbers = true};
}

double lowestRowBottom(const BuiltPage& page)
{
    double bottom = 0;
    for (const TextItem& item : textItems(page))
        if (!item.text.startsWith("page "))
            bottom = std::max(bottom, item.box.bottom());
    return bottom;
}

QString notesOf(qsizetype size, bool blanks)
{
    return longNotes(size, blanks);
}

} // namespace

// Sheets laid out for a printer: the first keeps the template's positions, further ones start where the
// first one does and say whose they are, rows stay clear of the bottom edge, and every sheet is numbered.
class ReportSheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void bandedRowsStayInsideThePrintableArea();
    void recordSheetListContinuesUnderTheCaption();
    void withoutOptionsTheTemplateAloneDecides();
    void longNotesArePrintedWhole_data();
    void longNotesArePrintedWhole();
};

void ReportSheetsTest::bandedRowsStayInsideThePrintableArea()
{
    ReportFixture fixture;
    ReportTable& rows = fixture.table("frxReavaliacao");
    // 120 one-line rows are enough for at least three sheets.
    for (int i = 0; i < 120; ++i)
        rows.append({{"DATA", QDate(2008, 1, 1).addDays(i)}, {"OBSERVACOES", QString("Row %1").arg(i + 1)}});
    const BuiltReport built =
        layoutReport(fixtureTemplate(ReportKind::Reassessments), fixture.sources(), printerOptions());
    QVERIFY(built.pages.size() >= 3);

    // The first sheet as designed.
    QCOMPARE(findText(built.pages[0], "Row 1").box.top(), followUpFirstRowTop);
    QVERIFY(findTexts(built.pages[0], "Ana Souza (15/07)").isEmpty());
    for (int p = 0; p < built.pages.size(); ++p) {
        const BuiltPage& page = built.pages[p];
        // The rows must end above 297 - 10 = 287 mm, with 1e-6 absorbing floating-point error in
        // summed heights.
        QVERIFY2(lowestRowBottom(page) <= 297 - 10 + 1e-6, qPrintable(QString::number(p)));
        const TextItem number = findText(page, QString("page %1 of %2").arg(p + 1).arg(built.pages.size()));
        // The number must lie in the strip between 287 mm and 293 mm, which is 4 mm above the
        // sheet's edge.
        QVERIFY(number.box.top() >= 287 && number.box.bottom() <= 297 - 4);
        if (p == 0)
            continue;
        // Further sheets begin at the first sheet's topmost object (the title at 14 mm), name the patient,
        // then repeat the captions.
        const TextItem caption = findText(page, "Ana Souza (15/07)");
        // On further sheets the caption takes the first sheet's topmost position, the title's
        // corner at 21, 14.
        QCOMPARE(caption.box.topLeft(), QPointF(21, 14));
        QVERIFY(findText(page, "DATE").box.top() > caption.box.bottom());
        QVERIFY(findText(page, "NOTES").box.top() > caption.box.bottom());
    }
}

void ReportSheetsTest::recordSheetListContinuesUnderTheCaption()
{
    ReportFixture fixture = recordSheetFixture();
    for (int i = 0; i < 30; ++i)
        fixture.table("frxIrmaos")
            .append({{"NOME", QString("Sibling %1").arg(i + 1)}, {"NASCIMENTO", QDate(2005, 1, 1)}});
    const BuiltReport built =
        layoutReport(fixtureTemplate(ReportKind::RecordSheet), fixture.sources(), printerOptions());
    // Thirty siblings on top of the record sheet's own fields make exactly two sheets.
    QCOMPARE(built.pages.size(), 2);
    QVERIFY(lowestRowBottom(built.pages[0]) <= 287 + 1e-6);
    const TextItem caption = findText(built.pages[1], "Ana Souza (15/07)");
    // The record sheet's topmost object is its title at 20 mm, so its continuation caption starts
    // there rather than at 14 mm.
    QCOMPARE(caption.box.top(), 20.0);
    double firstSibling = 1000;
    for (const TextItem& item : textItems(built.pages[1]))
        if (item.text.startsWith("Sibling"))
            firstSibling = std::min(firstSibling, item.box.top());
    QVERIFY(firstSibling > caption.box.bottom());
    QVERIFY(!findTexts(built.pages[1], "page 2 of 2").isEmpty());
}

void ReportSheetsTest::withoutOptionsTheTemplateAloneDecides()
{
    ReportFixture fixture;
    for (int i = 0; i < 60; ++i)
        fixture.table("frxReavaliacao").append({{"DATA", QDate(2008, 1, 1)}, {"OBSERVACOES", "x"}});
    const BuiltReport built = layoutReport(fixtureTemplate(ReportKind::Reassessments), fixture.sources(),
                                           LayoutOptions{.runDate = fixtureRunDate});
    QCOMPARE(built.pages.size(), 2);
    // Without the continuation option, the captions repeat at the very top of the sheet, and no
    // page number is printed.
    QCOMPARE(findText(built.pages[1], "DATE").box.top(), 0.0);
    QVERIFY(findTexts(built.pages[1], "page 2 of 2").isEmpty());
}

void ReportSheetsTest::longNotesArePrintedWhole_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("blanks");
    // Ten million characters with blanks between words, and one million with no blank at all, so
    // every break must fall inside a word.
    QTest::newRow("10 MB of words") << qsizetype(10'000'000) << true;
    QTest::newRow("1 MB without a blank") << qsizetype(1'000'000) << false;
}

// A session's notes as long as the program stores: every character on some sheet, in order, each line
// as full as the box allows.
void ReportSheetsTest::longNotesArePrintedWhole()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, blanks);
    const QString notes = notesOf(size, blanks);
    ReportFixture fixture;
    fixture.table("frxSessao").append({{"ID", 7}, {"DATA", QDate(2008, 3, 15)}, {"OBSERVACOES", notes}});
    fixture.table("frxSessaoDet").append({{"BRINQUEDO", "Dolls"}});
    const BuiltReport built =
        layoutReport(fixtureTemplate(ReportKind::Session), fixture.sources(), printerOptions());

    QStringList lines; // the notes column: 90 mm from the left, not its bold caption
    for (const BuiltPage& page : built.pages)
        for (const TextItem& item : textItems(page))
            if (item.box.left() == 90 && !item.font.bold)
                lines.append(item.text);
    QVERIFY(built.pages.size() > 1);
    QString printed = lines.join(QString());
    QString expected = notes;
    // QString::remove works in place, so after this line printed has no spaces and expected has
    // neither spaces nor line breaks. The equality below compares those stripped strings.
    QCOMPARE(printed.remove(u' ').size(), expected.remove(u' ').remove(u'\n').size());
    QVERIFY(printed == expected);

    TextMeasure measure;
    const FontSpec arial{"Arial", 12};
    // The first twenty lines must fit the 100 mm box. Without blanks, each line plus the next
    // line's first character must be too wide, which shows that every break falls as late as the
    // box allows.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(measure.width(arial, lines[i]) <= 100 + 1e-6);
        if (!blanks)
            QVERIFY(measure.width(arial, lines[i] + lines[i + 1].front()) > 100);
    }
}

QTEST_MAIN(ReportSheetsTest)
#include "tst_report_sheets.moc"
