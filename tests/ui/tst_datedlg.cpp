/*
 * Tests the go-to-date dialog TDataDlg, its SelectDate wrapper and GoToDate over a dataset's date
 * field. initTestCase builds a throwaway database with a VISIT table of six rows, opens a
 * ds::Database on it, installs a scripted prompt handler that records the messages shown, and
 * replaces the date box's beep with a counter. SelectDate and GoToDate run the dialog modally, so
 * whenDialogOpens queues a zero-delay timer that finds the active modal dialog once the nested
 * loop starts and drives it with keys and clicks; m_dialogSeen then proves the dialog came up.
 * init clears the recorded prompts, the beep count and that flag before each test, and cleanup
 * rejects any dialog a failed check left open.
 */
#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/interaction/prompts.h"
#include "tests/support/tempdatabase.h"
#include "tests/ui/datetyping.h"
#include "ui/datedlg.h"
#include "ui/dateentryedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Visits by day, oldest first, as the sessions and follow-up lists are; one without a day and two on
// the same day.
const char* kSchema = "CREATE TABLE VISIT (ID INTEGER NOT NULL PRIMARY KEY, SEEN DATE, NOTE VARCHAR(20));";
// Row 1 has no day and rows 4 and 5 share 20/05/2008; apart from that the ids rise with the date,
// so the go-to-date rows can name the record reached by its id.
const char* kRows[] = {
    "INSERT INTO VISIT VALUES (1, NULL, 'no day')",
    "INSERT INTO VISIT VALUES (2, '2008-05-10', 'first')",
    "INSERT INTO VISIT VALUES (3, '2008-05-12', 'second')",
    "INSERT INTO VISIT VALUES (4, '2008-05-20', 'morning')",
    "INSERT INTO VISIT VALUES (5, '2008-05-20', 'afternoon')",
    "INSERT INTO VISIT VALUES (6, '2008-05-25', 'last')",
};

// The day-count form used by the dialog and the date box, e.g. day(2008, 5, 12) is ds::toDayCount
// of 12 May 2008.
ds::DayCount day(int year, int month, int dayOfMonth)
{
    return ds::toDayCount(QDate(year, month, dayOfMonth));
}

} // namespace

class TestDateDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutAndTexts();
    void tabOrder();
    void okNeedsADigit();
    void selectDateWritesBackOnOk_data();
    void selectDateWritesBackOnOk();
    void invalidDateConfirmsNothingAndEscapeUndoesThenCancels();

    void goToDate_data();
    void goToDate();
    void pendingEditIsSavedBeforeTheSearch();
    void emptyListOpensBlankAndFindsNothing();
    void closedListAsksNothing();

private:
    // Runs `inside` on the go-to-date dialog once it is up; fails when none comes up.
    void whenDialogOpens(std::function<void(TDataDlg&)> inside);
    static void type(TDataDlg& dialog, const QString& digits);
    std::unique_ptr<ds::DataSet>
    visits(const QString& select = QStringLiteral("select * from VISIT order by ID"));
    int currentId(const ds::DataSet& data) const;

    // Owns the temporary database; it must outlive m_database, so cleanupTestCase resets
    // m_database first.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<ds::Database> m_database;
    // Not owning: the handler itself was moved into prompts::install and stays there until
    // cleanupTestCase installs nullptr.
    prompts::ScriptedHandler* m_prompts = nullptr;
    // Bumped by the beep installed in initTestCase; init sets it back to 0.
    int m_beeps = 0;
    bool m_dialogSeen = false;
};

void TestDateDlg::initTestCase()
{
    // Schema::Empty, so VISIT is the only table; its rows are written through a direct
    // administrator connection that is detached before the dataset layer connects.
    m_db = std::make_unique<TempDatabase>(TempDatabase::Schema::Empty);
    fb::Connection direct;
    direct.attach(m_db->connectString(), TempDatabase::login());
    direct.executeScript(kSchema);
    for (const char* row : kRows)
        direct.execute(row);
    direct.detach();
    m_database = std::make_unique<ds::Database>();
    m_database->setDatabaseName(m_db->connectString());
    m_database->setLogin(TempDatabase::login());
    // Only a raw pointer is kept for reading `shown`, since ownership goes to prompts::install on
    // the next line.
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    m_prompts = handler.get();
    prompts::install(std::move(handler));
    // Every date box in this process now beeps into m_beeps, including the one inside TDataDlg.
    TDateEntryEdit::SetBeep([this] { ++m_beeps; });
}

void TestDateDlg::cleanupTestCase()
{
    // From here m_prompts no longer points at an installed handler and must not be read.
    prompts::install(nullptr);
    m_database.reset();
    m_db.reset();
}

void TestDateDlg::init()
{
    // `shown` holds the text of every message the handler was asked to show; emptied so each test
    // sees only its own.
    m_prompts->shown.clear();
    m_beeps = 0;
    m_dialogSeen = false;
}

void TestDateDlg::cleanup()
{
    // A dialog a failed check left open.
    if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        open->reject();
}

void TestDateDlg::whenDialogOpens(std::function<void(TDataDlg&)> inside)
{
    // With zero delay the timer fires only once an event loop runs, and the first one is the modal
    // loop started by the call under test, so the lambda sees that dialog. The callers' lambdas
    // capture their locals by reference; those stay alive because the test function is still
    // blocked in SelectDate or GoToDate when this runs.
    QTimer::singleShot(0, this, [this, inside = std::move(inside)] {
        auto* dialog = qobject_cast<TDataDlg*>(QApplication::activeModalWidget());
        // No modal dialog: m_dialogSeen stays false and the caller's QVERIFY(m_dialogSeen) reports
        // it.
        if (!dialog)
            return;
        m_dialogSeen = true;
        // Waiting for activation makes the key events reach the box that holds the focus.
        if (QTest::qWaitForWindowActive(dialog))
            inside(*dialog);
        if (dialog->isVisible()) // a check inside failed: leave the dialog
            dialog->reject();
    });
}

void TestDateDlg::type(TDataDlg& dialog, const QString& digits)
{
    // typeDate needs the box to have the focus; tabOrder checks that the dialog opens with it
    // there.
    typeDate(dialog.DateEntryEdit1, digits);
}

std::unique_ptr<ds::DataSet> TestDateDlg::visits(const QString& select)
{
    // Each call builds a new dataset on the shared connection, owned by the caller and not yet
    // open.
    auto data = std::make_unique<ds::DataSet>(QStringLiteral("visits"), *m_database);
    data->setSelectSql(select);
    data->addFields({ds::FieldDef{.name = "ID", .type = ds::FieldType::Integer},
                     ds::FieldDef{.name = "SEEN", .type = ds::FieldType::Date},
                     ds::FieldDef{.name = "NOTE", .type = ds::FieldType::Text, .size = 20}});
    // GoToDate is exercised against this day order; the goToDate rows expect id 4 before id 5 on
    // their shared day.
    data->setSortFields({QStringLiteral("SEEN")});
    // Needed because pendingEditIsSavedBeforeTheSearch posts an edit; :OLD_ID addresses the row by
    // the id it had before the change.
    data->setWriteStatements({"INSERT INTO VISIT (ID, SEEN, NOTE) VALUES (:ID, :SEEN, :NOTE)",
                              "UPDATE VISIT SET SEEN = :SEEN, NOTE = :NOTE WHERE ID = :OLD_ID",
                              "DELETE FROM VISIT WHERE ID = :OLD_ID"});
    return data;
}

int TestDateDlg::currentId(const ds::DataSet& data) const
{
    // The id of whichever record is current, which is how the tests see where GoToDate left the
    // dataset.
    return data.fieldByName(QStringLiteral("ID"))->value().toInt();
}

void TestDateDlg::layoutAndTexts()
{
    // Pins the dialog's title, size, tool-window flag, the geometry and captions of each control,
    // and the starting states: checkbox unticked, OK the default button but disabled while the box
    // is blank.
    TDataDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), "Select Date");
    QCOMPARE(dialog.size(), QSize(255, 138));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(dialog.lblInforme->text(), "Input desired date:");
    QCOMPARE(dialog.lblInforme->pos(), QPoint(16, 16));
    QCOMPARE(dialog.DateEntryEdit1->geometry(), QRect(153, 13, 80, 21));
    QCOMPARE(dialog.DateEntryEdit1->accessibleName(), "Input desired date:");
    QCOMPARE(dialog.chkRetornarProxima->geometry(), QRect(16, 45, 217, 24));
    // The caption is wrapped onto two lines, so the line break is turned into a space before
    // comparing.
    QCOMPARE(dialog.chkRetornarProxima->text().replace(u'\n', u' '),
             "Find next date if the desired date don't exists");
    QCOMPARE(dialog.chkRetornarProxima->accessibleName(), "Find next date if the desired date don't exists");
    QVERIFY(!dialog.chkRetornarProxima->isChecked());
    QCOMPARE(dialog.btnOK->geometry(), QRect(40, 96, 75, 25));
    QCOMPARE(dialog.btnOK->text(), "OK");
    QVERIFY(dialog.btnOK->isDefault());
    QVERIFY(!dialog.btnOK->isEnabled());
    QCOMPARE(dialog.btnCancel->geometry(), QRect(144, 96, 75, 25));
    QCOMPARE(dialog.btnCancel->text(), "Cancel");
    // The wrapped caption fits its box.
    const QSize caption = dialog.chkRetornarProxima->sizeHint();
    // On failure the message gives the measured width.
    QVERIFY2(caption.width() <= 217, qPrintable(QString::number(caption.width())));
}

void TestDateDlg::tabOrder()
{
    TDataDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The dialog opens with the focus on the date box.
    QCOMPARE(QApplication::focusWidget(), dialog.DateEntryEdit1);
    // A date is typed so that OK becomes enabled: a disabled button takes no focus and would drop
    // out of the Tab chain checked below.
    type(dialog, "12052008");
    const QList<QWidget*> order{dialog.chkRetornarProxima, dialog.btnOK, dialog.btnCancel,
                                dialog.DateEntryEdit1};
    // Tab must go round checkbox, OK, Cancel and back to the box.
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestDateDlg::okNeedsADigit()
{
    TDataDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!dialog.btnOK->isEnabled());
    // A single digit is enough to enable OK.
    QTest::keyClicks(dialog.DateEntryEdit1, "1");
    QVERIFY(dialog.btnOK->isEnabled());
    // Clearing the box disables it again.
    type(dialog, QString());
    QVERIFY(!dialog.btnOK->isEnabled());
    // Enter with OK disabled reaches the box, which moves on.
    QTest::keyClick(dialog.DateEntryEdit1, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog.chkRetornarProxima);
    // A value written from code enables OK as typing does.
    dialog.DateEntryEdit1->SetValue(day(2008, 5, 12));
    QVERIFY(dialog.btnOK->isEnabled());
}

void TestDateDlg::selectDateWritesBackOnOk_data()
{
    // findNextIn is the flag passed to SelectDate, which also decides whether the checkbox is
    // enabled; confirm picks OK or Cancel; tick clicks the checkbox before that.
    QTest::addColumn<bool>("findNextIn");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("tick");
    QTest::newRow("confirmed with find next") << true << true << true;
    QTest::newRow("confirmed without find next") << true << true << false;
    QTest::newRow("find next not offered") << false << true << true;
    QTest::newRow("cancelled") << true << false << true;
}

void TestDateDlg::selectDateWritesBackOnOk()
{
    QFETCH(bool, findNextIn);
    QFETCH(bool, confirm);
    QFETCH(bool, tick);
    whenDialogOpens([&](TDataDlg& dialog) {
        QCOMPARE(dialog.DateEntryEdit1->displayText(), "12/05/2008");
        QVERIFY(dialog.btnOK->isEnabled());
        QCOMPARE(dialog.chkRetornarProxima->isEnabled(), findNextIn);
        QVERIFY(!dialog.chkRetornarProxima->isChecked());
        type(dialog, "20052008");
        if (tick)
            QTest::mouseClick(dialog.chkRetornarProxima, Qt::LeftButton);
        QTest::mouseClick(confirm ? dialog.btnOK : dialog.btnCancel, Qt::LeftButton);
    });
    ds::DayCount date = day(2008, 5, 12);
    bool findNext = findNextIn;
    // SelectDate returns whether the user confirmed and writes date and findNext back only then:
    // "confirmed with find next" turns 12/05 into 20/05 with findNext true, "cancelled" leaves
    // both as given.
    QCOMPARE(SelectDate(date, findNext), confirm);
    QVERIFY(m_dialogSeen);
    QCOMPARE(date, confirm ? day(2008, 5, 20) : day(2008, 5, 12));
    // The checkbox opens unticked even when findNextIn is true, so on OK findNext is true only if
    // it was ticked; with find next not offered the click on the disabled checkbox changes nothing
    // and findNext stays false.
    QCOMPARE(findNext, confirm ? findNextIn && tick : findNextIn);
}

// 31/02/2008 is no date: Enter and a click on OK each beep (two in all) and the dialog stays with
// the focus in the box; the first Escape restores the date shown on opening, the second reaches
// the dialog and cancels, so SelectDate returns false and date is unchanged.
void TestDateDlg::invalidDateConfirmsNothingAndEscapeUndoesThenCancels()
{
    whenDialogOpens([&](TDataDlg& dialog) {
        TDateEntryEdit* box = dialog.DateEntryEdit1;
        type(dialog, "31022008");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(m_beeps, 2);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->displayText(), "31/02/2008");
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(box->displayText(), "12/05/2008");
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    });
    ds::DayCount date = day(2008, 5, 12);
    bool findNext = true;
    QVERIFY(!SelectDate(date, findNext));
    QVERIFY(m_dialogSeen);
    QCOMPARE(date, day(2008, 5, 12));
}

void TestDateDlg::goToDate_data()
{
    // startId is the record current before the call, typed the digits entered, findNext whether
    // the checkbox is ticked, reachedId the record current afterwards and notFound whether "Date
    // not found" was shown. From id 3, 15/05/2008 lands on id 4 (20/05) with find next and stays
    // on 3 without it; 01/01/2000 with find next reaches id 2, skipping id 1, which has no day;
    // "250508" reads as 25/05/2008 and reaches id 6.
    QTest::addColumn<int>("startId");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("findNext");
    QTest::addColumn<int>("reachedId");
    QTest::addColumn<bool>("notFound");
    QTest::newRow("exact: the earlier of two on the day") << 3 << "20052008" << false << 4 << false;
    QTest::newRow("exact: short year") << 2 << "250508" << false << 6 << false;
    QTest::newRow("exact: no such date") << 3 << "15052008" << false << 3 << true;
    QTest::newRow("next: the first on or after") << 3 << "15052008" << true << 4 << false;
    QTest::newRow("next: that very date") << 6 << "10052008" << true << 2 << false;
    QTest::newRow("next: after the last record") << 3 << "01062008" << true << 3 << true;
    QTest::newRow("next: before the first record") << 6 << "01012000" << true << 2 << false;
}

void TestDateDlg::goToDate()
{
    QFETCH(int, startId);
    QFETCH(QString, typed);
    QFETCH(bool, findNext);
    QFETCH(int, reachedId);
    QFETCH(bool, notFound);
    const std::unique_ptr<ds::DataSet> data = visits();
    data->open();
    QVERIFY(data->locate(QStringLiteral("ID"), startId));
    // The dialog is expected to open showing the current record's own day.
    const QDate startDay = data->fieldByName(QStringLiteral("SEEN"))->asDate();
    int scrolls = 0;
    // Counts moves of the current record.
    data->afterScroll = [&scrolls](ds::DataSet&) { ++scrolls; };

    whenDialogOpens([&](TDataDlg& dialog) {
        QCOMPARE(dialog.DateEntryEdit1->displayText(), startDay.toString("dd/MM/yyyy"));
        type(dialog, typed);
        if (findNext)
            dialog.chkRetornarProxima->setChecked(true);
        QTest::keyClick(dialog.DateEntryEdit1, Qt::Key_Return);
    });
    // Only the field is passed; GoToDate reaches its dataset through it.
    GoToDate(*data->fieldByName(QStringLiteral("SEEN")));
    QVERIFY(m_dialogSeen);
    QCOMPARE(currentId(*data), reachedId);
    QCOMPARE(m_prompts->shown, notFound ? QStringList{"Date not found"} : QStringList{});
    // Not found: the record that was current never moved.
    QCOMPARE(scrolls, reachedId == startId ? 0 : 1);
}

// Record 3 is left in edit with an unposted NOTE; after the jump to 25/05 (id 6), a refresh
// reloads from the database and record 3 still reads "typed", so the edit was written rather than
// thrown away.
void TestDateDlg::pendingEditIsSavedBeforeTheSearch()
{
    const std::unique_ptr<ds::DataSet> data = visits();
    data->open();
    QVERIFY(data->locate(QStringLiteral("ID"), 3));
    data->edit();
    data->fieldByName(QStringLiteral("NOTE"))->setValue(QStringLiteral("typed"));
    whenDialogOpens([&](TDataDlg& dialog) {
        type(dialog, "25052008");
        QTest::keyClick(dialog.DateEntryEdit1, Qt::Key_Return);
    });
    GoToDate(*data->fieldByName(QStringLiteral("SEEN")));
    QCOMPARE(currentId(*data), 6);
    data->refresh();
    QVERIFY(data->locate(QStringLiteral("ID"), 3));
    QCOMPARE(data->fieldByName(QStringLiteral("NOTE"))->value().toString(), "typed");
}

// On a dataset with no rows the dialog opens blank with OK disabled, one digit enables it, and the
// full date then finds nothing.
void TestDateDlg::emptyListOpensBlankAndFindsNothing()
{
    const std::unique_ptr<ds::DataSet> data = visits(QStringLiteral("select * from VISIT where ID < 0"));
    data->open();
    whenDialogOpens([&](TDataDlg& dialog) {
        QCOMPARE(dialog.DateEntryEdit1->Text().trimmed(), QString());
        QVERIFY(!dialog.btnOK->isEnabled());
        // Typed without clearing: the mask takes "1" and then "2052008", giving 12/05/2008.
        QTest::keyClicks(dialog.DateEntryEdit1, "1");
        QVERIFY(dialog.btnOK->isEnabled());
        QTest::keyClicks(dialog.DateEntryEdit1, "2052008");
        QTest::keyClick(dialog.DateEntryEdit1, Qt::Key_Return);
    });
    GoToDate(*data->fieldByName(QStringLiteral("SEEN")));
    QVERIFY(m_dialogSeen);
    QCOMPARE(m_prompts->shown, QStringList{"Date not found"});
}

void TestDateDlg::closedListAsksNothing()
{
    const std::unique_ptr<ds::DataSet> data = visits();
    data->open();
    // The field is fetched while the dataset is open and then used after close.
    ds::Field* dayField = data->fieldByName(QStringLiteral("SEEN"));
    data->close();
    bool asked = false;
    // A guard: a dialog that did come up is rejected so the test cannot hang, and `asked` records
    // it.
    QTimer::singleShot(0, this, [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    GoToDate(*dayField);
    // Lets the timer fire in case GoToDate returned without running an event loop of its own.
    QCoreApplication::processEvents();
    QVERIFY(!asked);
    QVERIFY(m_prompts->shown.isEmpty());
}

QTEST_MAIN(TestDateDlg)
#include "tst_datedlg.moc"
