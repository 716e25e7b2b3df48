/*
 * Drives PreviewDialog with a scripted prompt handler to test paging, zoom, search, outline
 * navigation, saving and reopening built report files, PDF export, printing and the display of
 * build errors. ScriptedPrompts answers file and printer questions from its public fields and
 * records every error and message. Each test therefore sets the relevant field before triggering
 * the action that asks. Most tests use a three-sheet referrals report from a 55-row fixture. The
 * last test builds the dialog without a handler and reads the questions and messages back through
 * a prompts::ScriptedScope instead.
 */
#include "lib/interaction/prompts.h"
#include "lib/report/layout.h"
#include "lib/report/report_file.h"
#include "lib/report/template_json.h"
#include "lib/reportview/preview_dialog.h"
#include "tests/report/report_fixtures.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace ludora::report;
using ludora::reports::ReportKind;

namespace {

// Answers the preview's questions from a script and records its messages.
class ScriptedPrompts : public PreviewPrompts
{
public:
    // Returned for every save question, whatever its caption and filter.
    QString fileToSave;
    QString fileToOpen;
    // Output file used for printing; while it is empty, choosePrinter declines.
    QString printTo;
    QStringList errors;
    QStringList messages;

    QString saveFileName(QWidget*, const QString&, const QString&) override { return fileToSave; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return fileToOpen; }
    void showError(QWidget*, const QString& message) override { errors.append(message); }
    void showMessage(QWidget*, const QString& message) override { messages.append(message); }
    bool choosePrinter(QWidget*, QPrinter& printer, int, int& from, int& to) override
    {
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        // The page range handed back is always 2 to 3, and the unnamed int argument is ignored.
        from = 2;
        to = 3;
        return true;
    }
    // Page setup is always accepted and leaves the printer unchanged.
    bool setUpPage(QWidget*, QPrinter&) override { return true; }
};

// Three sheets of referrals: the first word "Speech therapist 60" lies on the last.
BuiltReport threePageReport()
{
    ReportFixture fixture = referralFixture(55);
    return layoutReport(fixtureTemplate(ReportKind::Referrals), fixture.sources());
}

// Five bytes are enough for the "%PDF-" signature. A file that cannot be opened gives an empty
// array, which never matches it.
QByteArray fileStart(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

} // namespace

class ReportPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void movesBetweenPages();
    void opensAtFullSize();
    void findsTextAcrossPages();
    void outlineGoesToTheRow();
    void savesAndOpensBuiltReports();
    void refusesDamagedFileAndKeepsTheReport();
    void exportsAndPrints();
    void showsBuildErrorsWhenOpened();
    void asksThroughTheProgramsPromptHandler();

private:
    QTemporaryDir dir_;
};

void ReportPreviewTest::movesBetweenPages()
{
    ScriptedPrompts prompts;
    PreviewDialog preview(threePageReport(), &prompts);
    // currentPage counts from zero, while the label counts from one.
    QCOMPARE(preview.report().pages.size(), 3);
    auto* label = preview.findChild<QLabel*>("pageLabel");
    QCOMPARE(label->text(), QString("Page 1 of 3"));
    // On the first page there is nothing to go back to.
    QVERIFY(!preview.action("previousPage")->isEnabled());
    preview.action("nextPage")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    preview.action("lastPage")->trigger();
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!preview.action("nextPage")->isEnabled());
    QCOMPARE(label->text(), QString("Page 3 of 3"));
    preview.action("previousPage")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    preview.action("firstPage")->trigger();
    QCOMPARE(preview.currentPage(), 0);
}

void ReportPreviewTest::opensAtFullSize()
{
    ScriptedPrompts prompts;
    PreviewDialog preview(threePageReport(), &prompts);
    QCOMPARE(preview.zoom(), 1.0);
    QVERIFY(preview.isModal());
}

void ReportPreviewTest::findsTextAcrossPages()
{
    ScriptedPrompts prompts;
    PreviewDialog preview(threePageReport(), &prompts);
    // The search text is lowercase while the row reads "Speech therapist 55", so this passes only
    // if the match ignores case.
    QVERIFY(preview.findNext("speech therapist 55"));
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(preview.findNext("Contact the clinic"));
    QCOMPARE(preview.currentPage(), 2); // the next match after the last one found
    QVERIFY(prompts.messages.isEmpty());
    // Successful searches show nothing; only a failed one sends "Not found" through showMessage.
    QVERIFY(!preview.findNext("psychiatrist"));
    QCOMPARE(prompts.messages, QStringList{"Not found"});
}

void ReportPreviewTest::outlineGoesToTheRow()
{
    ScriptedPrompts prompts;
    PreviewDialog preview(threePageReport(), &prompts);
    auto* outline = preview.findChild<QTreeWidget*>("outline");
    // One top-level entry per referral row, so 55 entries with the last at index 54.
    QCOMPARE(outline->topLevelItemCount(), 55);
    QTreeWidgetItem* last = outline->topLevelItem(54);
    QVERIFY(last->text(0).endsWith("Speech therapist 55"));
    // Emitting the signal directly stands in for a mouse click, without showing the widget.
    emit outline->itemClicked(last, 0);
    QCOMPARE(preview.currentPage(), 2);
}

void ReportPreviewTest::savesAndOpensBuiltReports()
{
    ScriptedPrompts prompts;
    const BuiltReport original = threePageReport();
    PreviewDialog preview(original, &prompts);
    // The name has no extension, yet the file is read back as "saved.ldr", so saving must add it.
    prompts.fileToSave = dir_.filePath("saved");
    preview.action("save")->trigger();
    QVERIFY(prompts.errors.isEmpty());
    QCOMPARE(openBuiltReport(dir_.filePath("saved.ldr")), original);

    ScriptedPrompts otherPrompts;
    // A second dialog that starts with a session report must take over the opened report and
    // return to its first page of three.
    PreviewDialog other(buildFixtureReport(ReportKind::Session), &otherPrompts);
    otherPrompts.fileToOpen = dir_.filePath("saved.ldr");
    other.action("open")->trigger();
    QVERIFY(otherPrompts.errors.isEmpty());
    QCOMPARE(other.report(), original);
    QCOMPARE(other.findChild<QLabel*>("pageLabel")->text(), QString("Page 1 of 3"));
}

void ReportPreviewTest::refusesDamagedFileAndKeepsTheReport()
{
    const QString path = dir_.filePath("damaged.ldr");
    QByteArray bytes = serializeBuiltReport(threePageReport());
    // Dropping the last ten bytes leaves a truncated serialization.
    bytes.chop(10);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    ScriptedPrompts prompts;
    const BuiltReport session = buildFixtureReport(ReportKind::Session);
    PreviewDialog preview(session, &prompts);
    prompts.fileToOpen = path;
    preview.action("open")->trigger();
    QCOMPARE(prompts.errors, QStringList{"The report file is damaged."});
    // The failed open must leave the shown report exactly as before.
    QCOMPARE(preview.report(), session);
}

void ReportPreviewTest::exportsAndPrints()
{
    ScriptedPrompts prompts;
    PreviewDialog preview(threePageReport(), &prompts);
    prompts.fileToSave = dir_.filePath("export.pdf");
    preview.action("exportPdf")->trigger();
    QVERIFY(prompts.errors.isEmpty());
    QCOMPARE(fileStart(prompts.fileToSave), QByteArray("%PDF-"));

    // choosePrinter switches the printer to PDF output into this file, so the print result can be
    // checked like an export.
    prompts.printTo = dir_.filePath("printed.pdf");
    preview.action("print")->trigger();
    QVERIFY(prompts.errors.isEmpty());
    QCOMPARE(fileStart(prompts.printTo), QByteArray("%PDF-"));

    // A path inside a missing folder must add exactly one error; the export and print before it
    // added none.
    prompts.fileToSave = dir_.filePath("no/such/folder/export.pdf");
    preview.action("exportPdf")->trigger();
    QCOMPARE(prompts.errors.size(), 1);
}

void ReportPreviewTest::showsBuildErrorsWhenOpened()
{
    ScriptedPrompts prompts;
    // Laying out referrals with no data sources gives a report whose error names the missing
    // dataset.
    const BuiltReport built = layoutReport(fixtureTemplate(ReportKind::Referrals), {});
    PreviewDialog preview(built, &prompts);
    preview.show();
    // QTRY_COMPARE keeps processing events until the error arrives, since it may be reported only
    // after show() returns.
    QTRY_COMPARE(prompts.errors.size(), 1);
    QVERIFY(prompts.errors[0].contains("frxIndicacao"));
    preview.hide();
    preview.show();
    // Showing the dialog again and letting events run must not report the same errors a second
    // time.
    QTest::qWait(10);
    QCOMPARE(prompts.errors.size(), 1);
}

void ReportPreviewTest::asksThroughTheProgramsPromptHandler()
{
    prompts::ScriptedScope asked;
    // No handler is passed, so questions and messages go to the program-wide prompts captured by
    // the scope above.
    PreviewDialog preview(threePageReport()); // the program's own prompts
    QVERIFY(!preview.findNext("psychiatrist"));
    QCOMPARE(asked->shown, QStringList{"Not found"});
    const QString existing = dir_.filePath("existing.pdf");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    // The scope offers the existing file for the save question and answers false to the overwrite
    // question, so the file must keep its content "kept".
    asked->files = {existing};
    asked->answers = {false};
    preview.action("exportPdf")->trigger();
    QCOMPARE(asked->questions, QStringList{"The file exists. Override?"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

QTEST_MAIN(ReportPreviewTest)
#include "tst_report_preview.moc"
