/*
 * Tests TDateEntryEdit on its own: the blank state, writing values from code, the two-digit-year
 * century window, accepting or refusing the text when the focus leaves, and how Enter and Escape
 * act. init swaps in a beep counter and a clock fixed at 10/03/2026 09:00 and builds a Form window
 * with the box, a line edit after it and a button; cleanup destroys them and puts the previous
 * beep and clock back, so each test starts from a fresh box. Tests that need the focus call
 * showForm first, and the ones about default buttons and Escape build a QDialog of their own.
 */
#include "tests/ui/datetyping.h"
#include "ui/dateentryedit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A window with a date box between two other controls: a line edit after it and a button to click.
struct Form
{
    // The widgets are children of `window`, which owns them; Form keeps raw pointers, so it must
    // go no later than the window, and cleanup resets m_form first. Creation order gives the Tab
    // order box, line edit, button.
    explicit Form(QWidget* window)
    {
        window->resize(200, 100);
        box = new TDateEntryEdit(window);
        box->move(10, 10);
        after = new QLineEdit(window);
        after->setGeometry(10, 40, 80, 21);
        button = new QPushButton(QStringLiteral("Go"), window);
        button->setGeometry(10, 70, 75, 25);
        // A click the box refuses must leave this at 0.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }

    TDateEntryEdit* box = nullptr;
    QLineEdit* after = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};

} // namespace

class TestDateEntryEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newBoxIsBlankAndEmpty();
    void writingValue();
    void centuryWindow_data();
    void centuryWindow();
    void acceptedOnLeaving_data();
    void acceptedOnLeaving();
    void blankLeaveMeansNoDate();
    void refusedLeaveKeepsFocusAndPressesNothing_data();
    void refusedLeaveKeepsFocusAndPressesNothing();
    void enterMovesOnOrRestoresTheAcceptedDate();
    void escapeUndoesTyping();
    void escapeAfterLeavingBlankShowsBlank();
    void escapeWithNothingTypedReachesTheWindow();
    void defaultButtonWaitsForAValidDate();
    void readOnlyLooksDifferentAndIsSkippedByTab();

private:
    void showForm();
    void type(const QString& digits);
    void leaveByTab();

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Form> m_form;
    TDateEntryEdit* box() const { return m_form->box; }
    int m_beeps = 0;
    // What SetBeep and SetClock returned, so that cleanup can put them back.
    TDateEntryEdit::Beep m_oldBeep;
    Clock m_oldClock;
};

void TestDateEntryEdit::init()
{
    m_beeps = 0;
    m_oldBeep = TDateEntryEdit::SetBeep([this] { ++m_beeps; });
    // A fixed today, so the one-digit year row has a known reference.
    m_oldClock = TDateEntryEdit::SetClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); });
    m_window = std::make_unique<QWidget>();
    m_form = std::make_unique<Form>(m_window.get());
}

void TestDateEntryEdit::cleanup()
{
    m_form.reset();
    m_window.reset();
    TDateEntryEdit::SetBeep(m_oldBeep);
    TDateEntryEdit::SetClock(m_oldClock);
}

void TestDateEntryEdit::showForm()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Focus given with the Tab reason, as when a user tabs into the box.
    box()->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), box());
}

void TestDateEntryEdit::type(const QString& digits)
{
    typeDate(box(), digits);
}

void TestDateEntryEdit::leaveByTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

void TestDateEntryEdit::newBoxIsBlankAndEmpty()
{
    // Value 0 means no date; Year, Month and Day of it give 30/12/1899.
    QCOMPARE(box()->Value(), 0);
    QVERIFY(box()->IsEmpty());
    // The mask's separators show even when blank, while Text leaves them out: eight spaces.
    QCOMPARE(box()->displayText(), "  /  /    ");
    QCOMPARE(box()->Text(), QString(8, u' '));
    QCOMPARE(box()->CenturyWindow(), 30);
    QCOMPARE(box()->width(), 80);
    QCOMPARE(QList<int>({box()->Year(), box()->Month(), box()->Day()}), QList<int>({1899, 12, 30}));
}

void TestDateEntryEdit::writingValue()
{
    QSignalSpy changes(box(), &QLineEdit::textChanged);
    // Writing 0 into a blank box changes no text and sends no textChanged; writing the same day
    // twice sends only one.
    box()->SetValue(0);
    QCOMPARE(changes.count(), 0);
    const ds::DayCount day = ds::toDayCount(QDate(2008, 5, 12));
    box()->SetValue(day);
    QCOMPARE(box()->displayText(), "12/05/2008");
    QCOMPARE(box()->Text(), "12052008");
    QCOMPARE(changes.count(), 1);
    QVERIFY(box()->IsEmpty()); // writing never changes the state
    QCOMPARE(QList<int>({box()->Year(), box()->Month(), box()->Day()}), QList<int>({2008, 5, 12}));
    box()->SetValue(day);
    QCOMPARE(changes.count(), 1);
    box()->Clear();
    QCOMPARE(box()->Value(), 0);
    QCOMPARE(box()->Text().trimmed(), QString());
}

void TestDateEntryEdit::centuryWindow_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("readBack");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // window is the value set, readBack what CenturyWindow reports afterwards, typed the digits
    // and shown the result. At 30, years 08 and 30 go to the 2000s and 31 to the 1900s; 95 reads
    // back as 90 and -1 as 0, and the split follows the value kept.
    QTest::newRow("08 at 30") << 30 << 30 << "050308"
                              << "05/03/2008";
    QTest::newRow("30 at 30") << 30 << 30 << "050330"
                              << "05/03/2030";
    QTest::newRow("31 at 30") << 30 << 30 << "050331"
                              << "05/03/1931";
    QTest::newRow("95 kept at 90: 90") << 95 << 90 << "050390"
                                       << "05/03/2090";
    QTest::newRow("95 kept at 90: 91") << 95 << 90 << "050391"
                                       << "05/03/1991";
    QTest::newRow("-1 kept at 0: 00") << -1 << 0 << "050300"
                                      << "05/03/2000";
    QTest::newRow("-1 kept at 0: 01") << -1 << 0 << "050301"
                                      << "05/03/1901";
}

void TestDateEntryEdit::centuryWindow()
{
    QFETCH(int, window);
    QFETCH(int, readBack);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    box()->SetCenturyWindow(window);
    QCOMPARE(box()->CenturyWindow(), readBack);
    showForm();
    type(typed);
    leaveByTab();
    QCOMPARE(QApplication::focusWidget(), m_form->after);
    QCOMPARE(box()->displayText(), shown);
    // Value must be the day count of the date shown.
    QCOMPARE(box()->Value(), ds::toDayCount(QDate::fromString(shown, "dd/MM/yyyy")));
}

void TestDateEntryEdit::acceptedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("leap day of 2008") << "29022008" << QDate(2008, 2, 29) << "29/02/2008";
    // A three-digit year stays as typed, while the single digit 8 in the last row becomes 2008.
    QTest::newRow("year 200 kept") << "0503200" << QDate(200, 3, 5) << "05/03/0200";
    QTest::newRow("year 0200") << "05030200" << QDate(200, 3, 5) << "05/03/0200";
    QTest::newRow("one-digit year near today") << "05038" << QDate(2008, 3, 5) << "05/03/2008";
}

void TestDateEntryEdit::acceptedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QString, shown);
    showForm();
    // exited fires once for each accepted leave.
    QSignalSpy exits(box(), &TDateEntryEdit::exited);
    type(typed);
    leaveByTab();
    QCOMPARE(QApplication::focusWidget(), m_form->after);
    QCOMPARE(box()->displayText(), shown);
    QCOMPARE(box()->Value(), ds::toDayCount(date));
    QCOMPARE(QList<int>({box()->Year(), box()->Month(), box()->Day()}),
             QList<int>({date.year(), date.month(), date.day()}));
    QVERIFY(!box()->IsEmpty());
    QCOMPARE(exits.count(), 1);
    QCOMPARE(m_beeps, 0);
}

void TestDateEntryEdit::blankLeaveMeansNoDate()
{
    showForm();
    type("10102008");
    leaveByTab();
    // Leaving with a date takes the box out of the empty state; leaving it blank below brings it
    // back, with Value 0.
    QVERIFY(!box()->IsEmpty());
    box()->setFocus(Qt::TabFocusReason);
    type(QString());
    leaveByTab();
    QCOMPARE(box()->Value(), 0);
    QVERIFY(box()->IsEmpty());
    QCOMPARE(box()->Text().trimmed(), QString());
    QCOMPARE(QList<int>({box()->Year(), box()->Month(), box()->Day()}), QList<int>({1899, 12, 30}));
}

void TestDateEntryEdit::refusedLeaveKeepsFocusAndPressesNothing_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("typed");
    // 29/02/2009 falls in a non-leap year, 31/02 has no such day and month 13 does not exist; each
    // is tried by Tab or by a click on the button.
    QTest::newRow("Tab, 29/02/2009") << false << "29022009";
    QTest::newRow("Tab, 31/02/2008") << false << "31022008";
    QTest::newRow("click, 31/02/2008") << true << "31022008";
    QTest::newRow("click, month 13") << true << "01132008";
}

void TestDateEntryEdit::refusedLeaveKeepsFocusAndPressesNothing()
{
    QFETCH(bool, byClick);
    QFETCH(QString, typed);
    showForm();
    QSignalSpy exits(box(), &TDateEntryEdit::exited);
    type(typed);
    // The text as typed, separators included, which a refused leave must keep.
    const QString asTyped = box()->displayText();
    const auto leave = [&] {
        if (byClick)
            QTest::mouseClick(m_form->button, Qt::LeftButton);
        else
            leaveByTab();
    };
    // Refused: one beep, the focus stays, the text is untouched, the button gets no click, exited
    // does not fire and Value stays 0.
    leave();
    QCOMPARE(m_beeps, 1);
    QCOMPARE(QApplication::focusWidget(), box());
    QCOMPARE(box()->displayText(), asTyped);
    QCOMPARE(m_form->clicks, 0);
    QCOMPARE(exits.count(), 0);
    QCOMPARE(box()->Value(), 0);

    // Once the text is a date, the same action goes through.
    type("10102008");
    // No further beep; by click the button now receives its click.
    leave();
    QCOMPARE(m_beeps, 1);
    QCOMPARE(exits.count(), 1);
    QCOMPARE(m_form->clicks, byClick ? 1 : 0);
    QVERIFY(QApplication::focusWidget() != box());
}

void TestDateEntryEdit::enterMovesOnOrRestoresTheAcceptedDate()
{
    showForm();
    type("10102008");
    // Enter with a valid date moves the focus on as Tab does.
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m_form->after);
    QCOMPARE(box()->Value(), ds::toDayCount(QDate(2008, 10, 10)));

    box()->setFocus(Qt::TabFocusReason);
    // On Enter an invalid date beeps, keeps the focus and brings back the last accepted date
    // 10/10/2008, where a refused Tab keeps the typed text.
    type("31022008");
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(m_beeps, 1);
    QCOMPARE(QApplication::focusWidget(), box());
    QCOMPARE(box()->displayText(), "10/10/2008");
    QCOMPARE(box()->Value(), ds::toDayCount(QDate(2008, 10, 10)));

    // Blank: the box moves on and the leave that follows empties the value.
    type(QString());
    QTest::keyClick(box(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), m_form->after);
    QCOMPARE(box()->Value(), 0);
    QVERIFY(box()->IsEmpty());
}

void TestDateEntryEdit::escapeUndoesTyping()
{
    showForm();
    type("10102008");
    leaveByTab();
    box()->setFocus(Qt::TabFocusReason);
    // A partial date; Escape must bring back the last accepted one.
    type("3102");
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(box()->displayText(), "10/10/2008");
    QCOMPARE(QApplication::focusWidget(), box());
    // In the empty state, the text the box had when it got the focus: here a date the program wrote.
    box()->Clear();
    box()->SetValue(ds::toDayCount(QDate(2008, 5, 12)));
    m_form->after->setFocus(Qt::TabFocusReason);
    box()->setFocus(Qt::TabFocusReason);
    type("01");
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(box()->displayText(), "12/05/2008");
}

void TestDateEntryEdit::escapeAfterLeavingBlankShowsBlank()
{
    showForm();
    type("10102008");
    leaveByTab();
    box()->setFocus(Qt::TabFocusReason);
    type(QString());
    leaveByTab();
    box()->setFocus(Qt::TabFocusReason);
    // After a blank leave, Escape restores blank, not the earlier 10/10/2008.
    type("0101");
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(box()->Text().trimmed(), QString());
}

void TestDateEntryEdit::escapeWithNothingTypedReachesTheWindow()
{
    // First Escape undoes the typing back to blank; the second has nothing to undo and reaches the
    // dialog, which rejects.
    QDialog dialog;
    auto* inDialog = new TDateEntryEdit(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    inDialog->setFocus();
    typeDate(inDialog, "0101");
    QTest::keyClick(inDialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(inDialog->Text().trimmed(), QString());
    QTest::keyClick(inDialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Enter with an invalid date beeps without pressing the default button, and a click on OK beeps
// too, leaving the dialog open and the text unchanged.
void TestDateEntryEdit::defaultButtonWaitsForAValidDate()
{
    QDialog dialog;
    auto* inDialog = new TDateEntryEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    ok->move(0, 40);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    inDialog->setFocus();
    typeDate(inDialog, "31022008");
    QTest::keyClick(inDialog, Qt::Key_Return);
    QCOMPARE(m_beeps, 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), inDialog);
    QCOMPARE(inDialog->displayText(), "31/02/2008");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(m_beeps, 2);
    QVERIFY(dialog.isVisible());
    QCOMPARE(inDialog->displayText(), "31/02/2008");

    // A two-digit year, windowed to 2008; Enter now reaches the default button and the dialog
    // accepts.
    typeDate(inDialog, "200508");
    QTest::keyClick(inDialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(inDialog->Value(), ds::toDayCount(QDate(2008, 5, 20)));
}

void TestDateEntryEdit::readOnlyLooksDifferentAndIsSkippedByTab()
{
    // Kept to check that the colour set below really differs from the usual one.
    const QColor editable = box()->palette().color(QPalette::Base);
    box()->setReadOnly(true);
    // Read-only takes the palette's Button colour as its base.
    QCOMPARE(box()->palette().color(QPalette::Base), QApplication::palette(box()).color(QPalette::Button));
    // A colour set while read-only waits for the box to become editable.
    box()->SetColor(Qt::yellow);
    QCOMPARE(box()->palette().color(QPalette::Base), QApplication::palette(box()).color(QPalette::Button));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_form->button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_form->button, Qt::Key_Tab); // round to the top of the window, past the box
    QCOMPARE(QApplication::focusWidget(), m_form->after);
    box()->setReadOnly(false);
    QCOMPARE(box()->palette().color(QPalette::Base), QColor(Qt::yellow));
    QVERIFY(box()->palette().color(QPalette::Base) != editable);
    // Editable again, the box takes focus from Tab and click once more.
    QCOMPARE(box()->focusPolicy(), Qt::StrongFocus);
}

QTEST_MAIN(TestDateEntryEdit)
#include "tst_dateentryedit.moc"
