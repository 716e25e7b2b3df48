/*
 * Tests the period dialog TfrmPeriodo, the SelectPeriod call that runs it, and the Reports menu of
 * the main window that asks for a period before some reports. SelectPeriod and a menu trigger
 * block in the dialog's modal loop, so each test first arms whenDialogOpens; its zero-delay timer
 * fires inside that loop and drives the dialog. init installs a fresh scripted prompt handler,
 * whose errors list records every message, and a preview hook that collects built reports in
 * m_previews. cleanup rejects any modal dialog still open, removes the hook and drops the data
 * module.
 */
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "tests/ui/datetyping.h"
#include "ui/dateentryedit.h"
#include "ui/main_tarn.h"
#include "ui/periododlg.h"
#include "ui/reportsmenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Converts a calendar date to the DayCount the date boxes hold, so data rows and comparisons can
// be written as dates.
ds::DayCount day(int year, int month, int dayOfMonth)
{
    return ds::toDayCount(QDate(year, month, dayOfMonth));
}

// The next control that Tab reaches from `from`.
QWidget* nextByTab(QWidget* from)
{
    // Walks the focus chain and skips widgets without Qt::TabFocus; stopping on reaching `from`
    // again returns `from` itself when nothing else takes Tab, so the loop always ends.
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

// The period dialog, and the Reports menu that asks for a period before the follow-up lists.
class TestPeriodoDlg : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    // Sets up the database once for all tests, and gives the date boxes a beep that does nothing,
    // so refused input makes no sound during the run.
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndTexts();
    void closeCheck_data();
    void closeCheck();
    void selectPeriodWritesBackOnlyOnOk();
    void closeBoxAnswersCancel();
    void promptReplacesTheCaption();
    void impossibleTypedDateKeepsTheDialogOpen();

    void reportsMenuInOrderWithItsEntries();
    void periodIsAskedStoredAndKeptOnCancel();

private:
    // Runs `inside` on the period dialog once it is up.
    void whenDialogOpens(std::function<void(TfrmPeriodo&)> inside);

    // Non-owning; the handler belongs to prompts::install and is replaced in each init, so the
    // pointer is valid only for the current test.
    prompts::ScriptedHandler* m_prompts = nullptr;
    // Set only by the whenDialogOpens callback. Tests check it to prove the dialog really opened,
    // because the callback returns silently when no TfrmPeriodo is the active modal widget.
    bool m_dialogSeen = false;
    // Reports that went to the preview hook instead of a window; their count shows whether a
    // report ran.
    QList<ludora::report::BuiltReport> m_previews;
};

void TestPeriodoDlg::initTestCase()
{
    setUpDatabase();
    TDateEntryEdit::SetBeep([] {});
}

void TestPeriodoDlg::init()
{
    newDataModule();
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    // The raw pointer has to be taken before the move, since the unique_ptr is empty afterwards.
    m_prompts = handler.get();
    prompts::install(std::move(handler));
    m_dialogSeen = false;
    m_previews.clear();
    // The hook captures `this`; cleanup clears it so no later code reaches this fixture.
    SetReportPreview([this](ludora::report::BuiltReport report, QWidget*) { m_previews << report; });
}

void TestPeriodoDlg::cleanup()
{
    // A check that fails inside a dialog callback only leaves the lambda, so the dialog can still
    // be open; rejecting it keeps it out of the next test.
    if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        open->reject();
    SetReportPreview({});
    dropDataModule();
}

void TestPeriodoDlg::whenDialogOpens(std::function<void(TfrmPeriodo&)> inside)
{
    // A zero-delay timer runs when the event loop next turns, which is inside the modal loop that
    // the caller starts right after this call. The callback must therefore be armed before
    // SelectPeriod or the menu trigger, never after.
    QTimer::singleShot(0, this, [this, inside = std::move(inside)] {
        auto* dialog = qobject_cast<TfrmPeriodo*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        m_dialogSeen = true;
        inside(*dialog);
    });
}

// Pins the dialog's size, pixel positions, texts, label buddies, default button and Tab order.
void TestPeriodoDlg::layoutAndTexts()
{
    TfrmPeriodo dialog;
    QCOMPARE(dialog.windowTitle(), QString("Period Select"));
    QCOMPARE(dialog.size(), QSize(291, 172));
    QCOMPARE(dialog.font().family(), QString("Tahoma"));
    QCOMPARE(dialog.Image1->geometry(), QRect(16, 16, 33, 33));
    QCOMPARE(dialog.Label1->text(), QString("Select the desired period:"));
    QCOMPARE(dialog.Label1->geometry(), QRect(64, 16, 209, 33));
    QVERIFY(dialog.Label1->font().bold() && dialog.Label1->wordWrap());
    QCOMPARE(dialog.Label2->text(), QString("Initial:"));
    QCOMPARE(dialog.Label2->pos(), QPoint(64, 64));
    QCOMPARE(dialog.Label2->buddy(), dialog.dtInicio);
    QCOMPARE(dialog.Label3->text(), QString("Final:"));
    QCOMPARE(dialog.Label3->pos(), QPoint(160, 64));
    QCOMPARE(dialog.Label3->buddy(), dialog.dtFim);
    QCOMPARE(dialog.dtInicio->geometry(), QRect(64, 83, 80, 21));
    QCOMPARE(dialog.dtFim->geometry(), QRect(160, 83, 80, 21));
    QCOMPARE(dialog.btnOK->geometry(), QRect(64, 128, 75, 25));
    QCOMPARE(dialog.btnCancel->geometry(), QRect(160, 128, 75, 25));
    QCOMPARE(dialog.btnOK->text(), QString("OK"));
    QCOMPARE(dialog.btnCancel->text(), QString("Cancel"));
    QVERIFY(dialog.btnOK->isDefault());
    QCOMPARE(nextByTab(dialog.dtInicio), dialog.dtFim);
    QCOMPARE(nextByTab(dialog.dtFim), dialog.btnOK);
    QCOMPARE(nextByTab(dialog.btnOK), dialog.btnCancel);
}

// Each row sets the two boxes (0 leaves a box empty, as the row names show), whether OK closes the
// dialog, the one error expected, and the object name of the box that has the focus after a
// refusal. From the rows, 1900-01-01 to 2100-12-31 is accepted while 1899-12-31 and 2101-01-01 are
// refused. The start box is judged first, and a reversed pair sends the focus to the start.
void TestPeriodoDlg::closeCheck_data()
{
    QTest::addColumn<ds::DayCount>("start");
    QTest::addColumn<ds::DayCount>("end");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString invalid = "Invalid date";
    const QString reversed = "The initial date can not exceed the final date.";
    // Both empty is refused with no message, and the focus stays on dtFim, where the callback put
    // it.
    QTest::newRow("both empty") << 0 << 0 << false << ""
                                << "dtFim";
    QTest::newRow("start empty") << 0 << day(2008, 12, 31) << false << invalid << "dtInicio";
    QTest::newRow("end empty") << day(2008, 1, 1) << 0 << false << invalid << "dtFim";
    QTest::newRow("1899") << day(1899, 12, 31) << day(2008, 1, 1) << false << invalid << "dtInicio";
    QTest::newRow("1900 to 2100") << day(1900, 1, 1) << day(2100, 12, 31) << true << ""
                                  << "";
    QTest::newRow("2101") << day(2008, 1, 1) << day(2101, 1, 1) << false << invalid << "dtFim";
    QTest::newRow("reversed") << day(2008, 1, 2) << day(2008, 1, 1) << false << reversed << "dtInicio";
    QTest::newRow("one day") << day(2008, 3, 15) << day(2008, 3, 15) << true << ""
                             << "";
}

void TestPeriodoDlg::closeCheck()
{
    QFETCH(ds::DayCount, start);
    QFETCH(ds::DayCount, end);
    QFETCH(bool, closes);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // A period outside every row, so a refused or cancelled dialog shows that it was left
    // untouched.
    TPeriodo period{day(2001, 1, 1), day(2001, 2, 1)};
    QString typedAfterMessage;
    whenDialogOpens([&](TfrmPeriodo& dialog) {
        dialog.dtInicio->SetValue(start);
        dialog.dtFim->SetValue(end);
        dialog.dtFim->setFocus(); // where the user was; an empty pair leaves it there
        dialog.btnOK->click();
        if (!closes) {
            QCOMPARE(dialog.isVisible(), true);
            QCOMPARE(dialog.focusWidget()->objectName(), focus);
            // Typing 15032008 after the message must read 15/03/2008, so the refused box takes new
            // digits from its first place instead of after the old text.
            if (!message.isEmpty()) {
                // After the message the digits typed next go in from the box's first place.
                auto* box = qobject_cast<TDateEntryEdit*>(dialog.focusWidget());
                QTest::keyClicks(box, "15032008");
                typedAfterMessage = box->displayText();
            }
            // After a refusal the dialog is still up, and Cancel is what ends SelectPeriod.
            dialog.btnCancel->click();
        }
    });
    // SelectPeriod returns true only when OK closed the dialog.
    QCOMPARE(SelectPeriod(period, QString()), closes);
    QVERIFY(m_dialogSeen);
    QCOMPARE(m_prompts->errors, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(typedAfterMessage, QString("15/03/2008"));
    if (closes)
        QCOMPARE(period, (TPeriodo{start, end}));
    else
        QCOMPARE(period, (TPeriodo{day(2001, 1, 1), day(2001, 2, 1)}));
}

// Shows that Cancel closes without a check or message and leaves the caller's period as it was,
// while OK writes the boxes back.
void TestPeriodoDlg::selectPeriodWritesBackOnlyOnOk()
{
    TPeriodo period{day(2008, 1, 1), day(2008, 12, 31)};
    whenDialogOpens([](TfrmPeriodo& dialog) {
        // Opens on the caller's period.
        QCOMPARE(dialog.dtInicio->Value(), day(2008, 1, 1));
        QCOMPARE(dialog.dtFim->Value(), day(2008, 12, 31));
        dialog.dtInicio->SetValue(day(1800, 1, 1)); // invalid: Cancel closes anyway, silently
        dialog.btnCancel->click();
    });
    QVERIFY(!SelectPeriod(period, QString()));
    QCOMPARE(period, (TPeriodo{day(2008, 1, 1), day(2008, 12, 31)}));
    QVERIFY(m_prompts->shown.isEmpty());

    whenDialogOpens([](TfrmPeriodo& dialog) {
        dialog.dtInicio->setFocus();
        typeDate(dialog.dtInicio, "01032008");
        dialog.dtFim->SetValue(day(2008, 3, 31));
        // Return on the start box commits the typed 01/03/2008 before the check runs, so the
        // result is 2008-03-01 to 2008-03-31.
        QTest::keyClick(dialog.dtInicio, Qt::Key_Return); // the typed text is taken first
    });
    QVERIFY(SelectPeriod(period, QString()));
    QCOMPARE(period, (TPeriodo{day(2008, 3, 1), day(2008, 3, 31)}));

    // A new dialog has its close check back in place.
    whenDialogOpens([](TfrmPeriodo& dialog) {
        // The start of 2009-01-01 is now after the stored end of 2008-03-31, so OK is refused with
        // the reversed message. The earlier successful OK did not turn the check off for this new
        // dialog.
        dialog.dtInicio->SetValue(day(2009, 1, 1));
        dialog.btnOK->click();
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!SelectPeriod(period, QString()));
    QCOMPARE(m_prompts->errors, QStringList{"The initial date can not exceed the final date."});
}

// The close box counts as Cancel: with a valid pair, close() succeeds and the period stays. With
// both boxes empty, close() is refused without a message, just like OK.
void TestPeriodoDlg::closeBoxAnswersCancel()
{
    TPeriodo period{day(2008, 1, 1), day(2008, 12, 31)};
    whenDialogOpens([](TfrmPeriodo& dialog) {
        dialog.dtFim->SetValue(day(2009, 6, 30));
        QVERIFY(dialog.close());
    });
    QVERIFY(!SelectPeriod(period, QString()));
    QCOMPARE(period, (TPeriodo{day(2008, 1, 1), day(2008, 12, 31)}));

    TPeriodo empty;
    whenDialogOpens([](TfrmPeriodo& dialog) {
        QVERIFY(!dialog.close()); // both empty: stays open, no message
        QVERIFY(dialog.isVisible());
        dialog.btnCancel->click();
    });
    QVERIFY(!SelectPeriod(empty, QString()));
    QVERIFY(m_prompts->shown.isEmpty());
}

// A non-empty prompt replaces Label1's caption. The result is ignored because only the caption
// matters here.
void TestPeriodoDlg::promptReplacesTheCaption()
{
    TPeriodo period;
    whenDialogOpens([](TfrmPeriodo& dialog) {
        QCOMPARE(dialog.Label1->text(), QString("Which months?"));
        dialog.btnCancel->click();
    });
    SelectPeriod(period, "Which months?");
    QVERIFY(m_dialogSeen);
}

// 31022008 is not a real date, so OK is refused and the focus goes back to the start box. The
// period stays default-constructed after the Cancel.
void TestPeriodoDlg::impossibleTypedDateKeepsTheDialogOpen()
{
    TPeriodo period;
    whenDialogOpens([](TfrmPeriodo& dialog) {
        dialog.dtFim->SetValue(day(2008, 12, 31));
        dialog.dtInicio->setFocus();
        typeDate(dialog.dtInicio, "31022008");
        dialog.btnOK->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), dialog.dtInicio);
        dialog.btnCancel->click();
    });
    QVERIFY(!SelectPeriod(period, QString()));
    QCOMPARE(period, TPeriodo{});
}

// Checks the popRelat menu's object names, captions, order and enabled state, and the reportEntry
// mapping of the first and last entries. Case History is triggered without arming a dialog, so it
// must build its preview without asking for a period.
void TestPeriodoDlg::reportsMenuInOrderWithItsEntries()
{
    addPatient(15, "Ana Souza", QDate(2007, 5, 10));
    TfrmTarn window(*dm);
    auto* menu = window.findChild<QMenu*>("popRelat");
    QVERIFY(menu);
    QStringList names, captions;
    for (QAction* action : menu->actions()) {
        names << action->objectName();
        captions << action->text();
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(names,
             (QStringList{"Dadosgerais1", "Sesso1", "Reavaliaes1", "Indicaes1", "Orientaes1", "Histrico1"}));
    QCOMPARE(captions, (QStringList{"General Data", "Session", "Revaluations", "Recommendations",
                                    "Guidelines", "Case History"}));
    QCOMPARE(window.reportEntry(PatientReport::GeneralData), menu->actions().at(0));
    QCOMPARE(window.reportEntry(PatientReport::CaseHistory), menu->actions().at(5));

    window.reportEntry(PatientReport::CaseHistory)->trigger();
    QCOMPARE(m_previews.size(), 1);
    QVERIFY(!ludora::report::textItems(m_previews.first().pages.first()).isEmpty());
    QVERIFY(m_prompts->errors.isEmpty());
}

// A follow-up list asks for a period, stores it in dm->Periodo on OK and shows one preview. The
// next one opens on the stored pair, and Cancel there neither adds a preview nor stores the edited
// 2009 end.
void TestPeriodoDlg::periodIsAskedStoredAndKeptOnCancel()
{
    addPatient(15, "Ana Souza", QDate(2007, 5, 10));
    TfrmTarn window(*dm);
    QCOMPARE(dm->Periodo, TPeriodo{});

    whenDialogOpens([](TfrmPeriodo& dialog) {
        // The empty box may still show its separators, so slashes and spaces are stripped before
        // the empty test.
        QVERIFY(dialog.dtInicio->text().remove('/').trimmed().isEmpty()); // first time: empty
        dialog.dtInicio->SetValue(day(2008, 1, 1));
        dialog.dtFim->SetValue(day(2008, 12, 31));
        dialog.btnOK->click();
    });
    window.reportEntry(PatientReport::Revaluations)->trigger();
    QVERIFY(m_dialogSeen);
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(dm->Periodo, (TPeriodo{day(2008, 1, 1), day(2008, 12, 31)}));

    // The next follow-up list opens on the same period; Cancel shows nothing and keeps it.
    m_dialogSeen = false;
    whenDialogOpens([](TfrmPeriodo& dialog) {
        QCOMPARE(dialog.dtInicio->Value(), day(2008, 1, 1));
        QCOMPARE(dialog.dtFim->Value(), day(2008, 12, 31));
        dialog.dtFim->SetValue(day(2009, 12, 31));
        dialog.btnCancel->click();
    });
    window.reportEntry(PatientReport::Recommendations)->trigger();
    QVERIFY(m_dialogSeen);
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(dm->Periodo, (TPeriodo{day(2008, 1, 1), day(2008, 12, 31)}));
}

QTEST_MAIN(TestPeriodoDlg)
#include "tst_periododlg.moc"
