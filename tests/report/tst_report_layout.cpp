/*
 * Lays out small JSON templates against in-memory tables and checks paging, row shading across
 * sheets, a row split over several sheets, missing or failing datasets, literal text set on a
 * named object, clipping in a fixed box and refusal of invalid templates. shortSheet builds a
 * one-dataset sheet, namedRows the rows it reads, and FailingSource a dataset whose opening
 * throws. Sizes are in millimetres, as the shortSheet comment states.
 */
#include "lib/report/layout.h"
#include "lib/report/report_error.h"
#include "lib/report/template_json.h"
#include "lib/report/text_measure.h"
#include "tests/report/report_fixtures.h"

#include <QTest>
#include <stdexcept>

using namespace ludora::report;

namespace {

// A short sheet with a 20 mm title, a 10 mm caption band and a fixed-height data band of `rowHeight`.
Template shortSheet(double rowHeight, const QString& rowObjects = {}, double sheetHeight = 100)
{
    // Without row objects, each row prints its NAME field in a 5 mm box.
    const QString objects = rowObjects.isEmpty() ? R"({"type": "text", "left": 0, "top": 0, "width": 50,
        "height": 5, "text": "[rows.NAME]"})"
                                                 : rowObjects;
    // Each arg() replaces the lowest-numbered marker left, so the call order fills %1 with the row
    // height, %2 with the objects and %3 with the sheet height.
    const QString json = QString(R"({"page": {"width": 100, "height": %3},
        "bands": [
          {"kind": "title", "height": 20, "objects": [{"type": "text", "left": 0, "top": 0, "width": 50,
                   "height": 5, "text": "Title"}]},
          {"kind": "header", "height": 10, "objects": [{"type": "text", "left": 0, "top": 0, "width": 50,
                   "height": 5, "text": "Caption"}]},
          {"kind": "data", "dataset": "rows", "height": %1, "objects": [%2]}]})")
                             .arg(rowHeight)
                             .arg(objects)
                             .arg(sheetHeight);
    return templateFromJson(json.toUtf8());
}

// Names run from "Row 1" to "Row count", which tests then find by exact text.
ReportTable namedRows(int count, const QString& prefix = "Row ")
{
    ReportTable table;
    for (int i = 1; i <= count; ++i)
        table.append({{"NAME", prefix + QString::number(i)}});
    return table;
}

// Only open() matters: it throws, and the layout must turn that into an error of the form
// "dataset: message" instead of letting it escape.
class FailingSource : public ReportDataSource
{
public:
    void open() override { throw std::runtime_error("connection lost"); }
    int rowCount() const override { return 3; }
    QVariant value(int, const QString&) const override { return "x"; }
};

} // namespace

class ReportLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void rowThatFitsExactlyStaysOnTheSheet_data();
    void rowThatFitsExactlyStaysOnTheSheet();
    void shadingCountsRowsOverTheWholeRun();
    void rowTallerThanASheetContinuesWithoutCuttingLines();
    void unavailableDatasetsAreReportedAndLeftEmpty();
    void namedObjectTextIsTakenLiterally();
    void fixedBoxKeepsTheLinesThatFit();
    void invalidTemplatesAreRefused_data();
    void invalidTemplatesAreRefused();
};

void ReportLayoutTest::rowThatFitsExactlyStaysOnTheSheet_data()
{
    QTest::addColumn<double>("sheetHeight");
    QTest::addColumn<int>("pages");
    // 20 mm title + 10 mm caption + 7 rows of 10 mm = 100 mm.
    QTest::newRow("last row fits exactly") << 100.0 << 1;
    // At 99.9 mm row 7 no longer fits and moves to a second sheet, where the caption repeats at
    // top 0, row 7 follows at 10 and the title is not repeated.
    QTest::newRow("last row 0.1 mm too tall") << 99.9 << 2;
}

void ReportLayoutTest::rowThatFitsExactlyStaysOnTheSheet()
{
    QFETCH(double, sheetHeight);
    QFETCH(int, pages);
    ReportTable rows = namedRows(7);
    const BuiltReport built = layoutReport(shortSheet(10, {}, sheetHeight), {{"rows", &rows}});
    QCOMPARE(built.pages.size(), pages);
    if (pages == 2) {
        QCOMPARE(findText(built.pages[1], "Caption").box.top(), 0.0);
        QCOMPARE(findText(built.pages[1], "Row 7").box.top(), 10.0);
        QVERIFY(findTexts(built.pages[1], "Title").isEmpty());
    } else {
        // On one sheet row 7 sits at 20 + 10 + 6 × 10 = 90 mm.
        QCOMPARE(findText(built.pages[0], "Row 7").box.top(), 90.0);
    }
}

void ReportLayoutTest::shadingCountsRowsOverTheWholeRun()
{
    const Template report = shortSheet(
        10,
        R"({"type": "rect", "left": 0, "top": 0, "width": 50, "height": 10, "fill": "#efefef", "fillRows": "odd"},
               {"type": "text", "left": 0, "top": 0, "width": 50, "height": 5, "text": "[rows.NAME]"})");
    ReportTable rows = namedRows(10);
    const BuiltReport built = layoutReport(report, {{"rows", &rows}});
    QCOMPARE(built.pages.size(), 2);
    // Rows 1-7 on the first sheet (1, 3, 5, 7 shaded); rows 8-10 on the second (9 shaded).
    QCOMPARE(rects(built.pages[0]).size(), 4);
    const QList<RectItem> second = rects(built.pages[1]);
    QCOMPARE(second.size(), 1);
    // The one shaded band of the second sheet lines up with row 9, not with the sheet's first row.
    QCOMPARE(second[0].rect.top(), findText(built.pages[1], "Row 9").box.top());
}

void ReportLayoutTest::rowTallerThanASheetContinuesWithoutCuttingLines()
{
    // A 5 mm row whose text grows and whose shading stretches to the band's bottom; forty lines
    // cannot fit on one 100 mm sheet.
    const Template report = shortSheet(
        5,
        R"({"type": "rect", "left": 0, "top": 0, "width": 60, "height": 5, "fill": "#eeeeee", "stretchToBottom": true},
              {"type": "text", "left": 0, "top": 0, "width": 60, "height": 5, "grow": true, "text": "[rows.NAME]"})");
    QStringList paragraphs;
    for (int i = 1; i <= 40; ++i)
        paragraphs.append(QString("Line %1").arg(i));
    ReportTable rows;
    rows.append({{"NAME", paragraphs.join('\n')}});
    rows.append({{"NAME", "After"}});
    const BuiltReport built = layoutReport(report, {{"rows", &rows}});
    QVERIFY(built.pages.size() >= 3);
    QStringList printed;
    for (const BuiltPage& page : built.pages) {
        for (const TextItem& item : textItems(page)) {
            // No text may pass the 100 mm bottom, allowing only a tiny floating-point margin.
            QVERIFY2(item.box.bottom() <= 100 + 1e-6, qPrintable(item.text));
            if (item.text.startsWith("Line"))
                printed.append(item.text);
        }
        if (&page != &built.pages.first())
            QCOMPARE(findText(page, "Caption").box.top(), 0.0);
    }
    // All forty lines appear once each and in order, so no line is lost or repeated at a sheet
    // break.
    QCOMPARE(printed, paragraphs);
    // The shading is divided between the sheets with the row.
    for (const BuiltPage& page : built.pages)
        QVERIFY(!rects(page).isEmpty());
    // The following row is printed once and only after the tall row ends.
    QCOMPARE(findTexts(built.pages.last(), "After").size(), 1);
}

void ReportLayoutTest::unavailableDatasetsAreReportedAndLeftEmpty()
{
    FailingSource failing;
    // With no sources at all, the report still has its one sheet with only the title and caption
    // texts, and the data band is left empty.
    const BuiltReport missing = layoutReport(shortSheet(10), {});
    QCOMPARE(missing.errors, QStringList{"The dataset \"rows\" is not available."});
    QCOMPARE(missing.pages.size(), 1);
    QCOMPARE(textItems(missing.pages[0]).size(), 2);

    const BuiltReport failed = layoutReport(shortSheet(10), {{"rows", &failing}});
    // The failing source's exception text is reported after the dataset's name.
    QCOMPARE(failed.errors, QStringList{"rows: connection lost"});
    QCOMPARE(textItems(failed.pages[0]).size(), 2);
}

void ReportLayoutTest::namedObjectTextIsTakenLiterally()
{
    Template report = templateFromJson(R"({"bands": [{"kind": "title", "height": 10, "objects": [
        {"type": "text", "name": "MemoNome", "left": 0, "top": 0, "width": 150, "height": 5, "text": "nome"}]}]})");
    // Text in field syntax set this way is printed literally, not resolved against a dataset.
    QVERIFY(report.setText("MemoNome", "Ana [rows.NAME] Lima"));
    // setText returns false when no object has the given name.
    QVERIFY(!report.setText("MemoID", "15/07"));
    const BuiltReport built = layoutReport(report, {});
    QCOMPARE(findText(built.pages[0], "Ana [rows.NAME] Lima").box.topLeft(), QPointF(0, 0));
}

void ReportLayoutTest::fixedBoxKeepsTheLinesThatFit()
{
    // Same text in two 30 mm boxes of one line's height: the wrapping one keeps only the lines
    // that fit, the one with wrap off keeps the whole text.
    const Template report = templateFromJson(R"({"bands": [{"kind": "title", "height": 10, "objects": [
        {"type": "text", "left": 0, "top": 0, "width": 30, "height": 5, "text": "Maria Clara de Souza Albuquerque"},
        {"type": "text", "left": 0, "top": 5, "width": 30, "height": 5, "wrap": false, "text": "Maria Clara de Souza Albuquerque"}]}]})");
    const BuiltReport built = layoutReport(report, {});
    const QList<TextItem> texts = textItems(built.pages[0]);
    QCOMPARE(texts.size(), 2);
    TextMeasure measure;
    QVERIFY(texts[0].text.startsWith("Maria"));
    // The kept line must fit the box's width as measured with a default font.
    QVERIFY(measure.width({}, texts[0].text) <= 30);
    QCOMPARE(texts[1].text, QString("Maria Clara de Souza Albuquerque"));
}

void ReportLayoutTest::invalidTemplatesAreRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("{bands: [");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("unknown object type") << QByteArray(R"({"objects": [{"type": "picture"}]})");
    QTest::newRow("unknown band kind") << QByteArray(R"({"bands": [{"kind": "footer"}]})");
    QTest::newRow("data band without dataset") << QByteArray(R"({"bands": [{"kind": "data"}]})");
    QTest::newRow("list of unknown sub-report")
        << QByteArray(R"({"objects": [{"type": "list", "subReport": "x"}]})");
    QTest::newRow("bad colour") << QByteArray(R"({"objects": [{"type": "rect", "fill": "greyish"}]})");
    QTest::newRow("unknown format") << QByteArray(R"({"objects": [{"type": "text", "format": "money"}]})");
    // The margins use up the page's 20 mm height, leaving no room for content.
    QTest::newRow("no room on the page")
        << QByteArray(R"({"page": {"height": 20, "margins": [0, 10, 0, 10]}})");
}

void ReportLayoutTest::invalidTemplatesAreRefused()
{
    QFETCH(QByteArray, json);
    // Each row must be refused while the JSON is read, before any layout.
    QVERIFY_THROWS_EXCEPTION(ReportError, templateFromJson(json));
}

QTEST_MAIN(ReportLayoutTest)
#include "tst_report_layout.moc"
