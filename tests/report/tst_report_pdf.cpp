/*
 * Exports every fixture report kind to PDF and checks that the first word of each laid-out text
 * item appears in the PDF near the place the layout computed for it. The file is read back by
 * running poppler's pdftotext with -bbox and scanning its HTML output with regular expressions.
 * The result is a list of words tagged with a zero-based page index, each with its top-left corner
 * converted from points to millimetres. initTestCase forces the C locale and skips the whole test
 * when pdftotext cannot be found. Each data row builds one report kind and writes it into the
 * temporary directory under a name taken from the row tag.
 */
#include "lib/report/pdf_export.h"
#include "lib/report/text_measure.h"
#include "tests/report/report_fixtures.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ludora::report;
using ludora::reports::ReportKind;

Q_DECLARE_METATYPE(ReportKind)

namespace {

// One point is 1/72 inch and an inch is 25.4 mm, so 72 points scale to 25.4 mm.
constexpr double mmPerPoint = 25.4 / 72;
// Largest distance in mm, measured along whichever axis differs more, allowed between a word's
// expected and extracted top-left corner.
constexpr double allowedMm = 0.5;

struct PdfWord
{
    // Zero-based page index: the number of page tags seen before this word, minus one.
    int page;
    QString text;
    QPointF topLeft; // mm
};

// &amp; is replaced last so that a literal "&amp;lt;" turns into "&lt;" and not into "<".
QString unescapeHtml(QString text)
{
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// The words of a PDF with their boxes, as poppler's pdftotext extracts them.
QList<PdfWord> pdfWords(const QString& pdfPath)
{
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-bbox", pdfPath, "-"});
    // A run longer than 30 seconds or a non-zero exit code yields an empty list, which the test's
    // isEmpty check turns into a failure.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression pageTag("<page ");
    // Only xMin and yMin are captured, as the left and top of the word; the text between the tags
    // is still entity-escaped here.
    static const QRegularExpression wordTag(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    QList<PdfWord> words;
    int page = -1;
    qsizetype at = 0;
    // Both patterns are searched from the same offset and whichever match starts first is
    // consumed, so a page tag raises the counter before the words that follow it are read. The
    // loop stops at the last word, so page tags after it are never counted.
    while (true) {
        const auto nextPage = pageTag.match(html, at);
        const auto nextWord = wordTag.match(html, at);
        if (!nextWord.hasMatch())
            break;
        if (nextPage.hasMatch() && nextPage.capturedStart() < nextWord.capturedStart()) {
            ++page;
            at = nextPage.capturedEnd();
            continue;
        }
        words.append(
            PdfWord{page, unescapeHtml(nextWord.captured(3)),
                    QPointF(nextWord.captured(1).toDouble(), nextWord.captured(2).toDouble()) * mmPerPoint});
        at = nextWord.capturedEnd();
    }
    return words;
}

} // namespace

class ReportPdfTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsLandAtTheirPlaces_data();
    void textsLandAtTheirPlaces();

private:
    QTemporaryDir dir_;
};

void ReportPdfTest::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void ReportPdfTest::textsLandAtTheirPlaces_data()
{
    QTest::addColumn<ReportKind>("kind");
    QTest::newRow("record sheet") << ReportKind::RecordSheet;
    QTest::newRow("session") << ReportKind::Session;
    QTest::newRow("reassessments") << ReportKind::Reassessments;
    QTest::newRow("referrals") << ReportKind::Referrals;
    QTest::newRow("guidance") << ReportKind::Guidance;
    QTest::newRow("case history") << ReportKind::CaseHistory;
}

// The first word of every printed line must be found in the PDF within half a millimetre of the place
// the layout gave it (left of the text, top of the line).
void ReportPdfTest::textsLandAtTheirPlaces()
{
    QFETCH(ReportKind, kind);
    const BuiltReport built = buildFixtureReport(kind);
    // Spaces in the data tag become underscores, so the row "record sheet" writes
    // "record_sheet.pdf".
    const QString path = dir_.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
    exportPdf(built, path);
    const QList<PdfWord> words = pdfWords(path);
    QVERIFY(!words.isEmpty());

    TextMeasure measure;
    int checked = 0;
    for (int page = 0; page < built.pages.size(); ++page) {
        for (const TextItem& item : textItems(built.pages[page])) {
            const QString trimmed = item.text.trimmed();
            if (trimmed.isEmpty())
                continue;
            const QString firstWord = trimmed.section(' ', 0, 0, QString::SectionSkipEmpty);
            // The position of the first word in the untrimmed text marks where any leading blanks
            // end. Their width in the item's font is added to the origin; with no leading blanks,
            // leading is 0 and the expected left is the origin itself.
            const qsizetype leading = item.text.indexOf(firstWord);
            const QPointF expected(item.origin.x() + measure.width(item.font, item.text.left(leading)),
                                   item.box.top());
            // Keeps the smallest distance among the words on the same page with the same text.
            // With no such word, nearest stays at 1e9 and the check fails.
            double nearest = 1e9;
            for (const PdfWord& word : words)
                if (word.page == page && word.text == firstWord)
                    nearest = std::min(nearest, std::max(std::abs(word.topLeft.x() - expected.x()),
                                                         std::abs(word.topLeft.y() - expected.y())));
            QVERIFY2(nearest <= allowedMm,
                     qPrintable(QString("\"%1\" expected at (%2, %3) mm, nearest %4 mm off")
                                    .arg(firstWord)
                                    .arg(expected.x())
                                    .arg(expected.y())
                                    .arg(nearest)));
            ++checked;
        }
    }
    // Guards against a fixture or filter that compares almost nothing.
    QVERIFY(checked > 5);
}

QTEST_MAIN(ReportPdfTest)
#include "tst_report_pdf.moc"
