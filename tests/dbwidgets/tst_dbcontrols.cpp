/*
 * Tests the data-aware widgets against the people fixture: an edit box for plain, masked and date
 * fields, a combo box of fixed words, a lookup combo over kinds, a read-only text and a memo that
 * loads on demand. Each control is bound to a DataSource and a field name. Tests open the dataset,
 * type or pick through the widget, and check both what it shows and what the field holds. Prompts
 * and errors are read from a scripted scope that init replaces before each test.
 */
#include "lib/dbwidgets/dbcombobox.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "tests/dbwidgets/peoplefixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

using State = ds::DataSet::State;

// A window with the controls under test and a plain box to move the focus to.
class Window : public QWidget
{
public:
    // The plain box is added first and add() inserts every control before it, so it stays last.
    Window() : layout(new QVBoxLayout(this)), elsewhere(new QLineEdit) { layout->addWidget(elsewhere); }
    template <typename W> W* add(W* w)
    {
        layout->insertWidget(layout->count() - 1, w);
        return w;
    }
    bool showActive()
    {
        show();
        // Focus checks need an active window, so callers verify this before moving the focus.
        return QTest::qWaitForWindowActive(this);
    }
    QVBoxLayout* layout;
    QLineEdit* elsewhere;
};

class TestDbControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void editBoxWritesAsTypedAndEscRestores();
    void pasteCutToTheFieldIsTold();
    void maskedBoxStoresDigitsAndKeepsFocusOnHalfTypedPhone();
    void dateThatCannotBeReadKeepsTheFocus();
    void dateIsTypedAsInEveryDateBox_data();
    void dateIsTypedAsInEveryDateBox();
    void dropDownListWritesThroughEntryText();
    void lookupComboListsInRowOrderAndWritesKey();
    void controlsFollowTheDataSourceAndRequiredFieldFocus();
    void deferredMemoLoadsOnlyWhenTold();

private:
    PeopleFixture m_fx;
    std::unique_ptr<prompts::ScriptedScope> m_prompts;
};

void TestDbControls::initTestCase()
{
    m_fx.createDatabase();
}

void TestDbControls::init()
{
    m_fx.reset();
    m_prompts.reset(); // the scope being replaced puts its predecessor back first
    m_prompts = std::make_unique<prompts::ScriptedScope>();
    m_fx.addKind(1, "child");
    m_fx.addKind(2, "parent");
    // Rows come in name order, so Ana is first. She has a ten-digit phone, status "S" and kind 2
    // (parent); Bia has eight digits, "A" and kind 1 (child).
    m_fx.addPerson(1, "Ana", "1134567890", "S", 2);
    m_fx.addPerson(2, "Bia", "34567890", "A", 1);
}

void TestDbControls::editBoxWritesAsTypedAndEscRestores()
{
    Window w;
    auto* name = w.add(new dbw::DBEdit(&m_fx.source(), "NAME"));
    m_fx.people().open();
    QCOMPARE(name->text(), QStringLiteral("Ana"));
    // The length limit comes from NAME's size of 30, and the accessible name from its field name,
    // as NAME has no display label.
    QCOMPARE(name->maxLength(), 30);
    QCOMPARE(name->accessibleName(), QStringLiteral("NAME"));
    QVERIFY(w.showActive());

    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    QTest::keyClicks(name, "Carla");
    // Each keystroke reaches the field at once, putting the dataset in edit mode before any post.
    QCOMPARE(m_fx.people().state(), State::Edit);
    QCOMPARE(m_fx.people().fieldByName("NAME")->asString(), QStringLiteral("Carla"));

    // Escape restores both the box and the field to the stored value, with no error prompt.
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(name->text(), QStringLiteral("Ana"));
    QCOMPARE(m_fx.people().fieldByName("NAME")->asString(), QStringLiteral("Ana"));
    QVERIFY((*m_prompts)->errors.isEmpty());
}

void TestDbControls::pasteCutToTheFieldIsTold()
{
    Window w;
    auto* name = w.add(new dbw::DBEdit(&m_fx.source(), "NAME"));
    m_fx.people().open();
    QVERIFY(w.showActive());
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->selectAll();
    // Pasting 45 characters against a limit of 30 cuts the text and tells the user.
    QApplication::clipboard()->setText(QString(45, u'x'));
    name->paste();
    QCOMPARE(name->text(), QString(30, u'x'));
    QCOMPARE((*m_prompts)->shown, QStringList{"NAME holds at most 30 characters: the text was cut to fit."});
    QCOMPARE(m_fx.people().fieldByName("NAME")->asString(), QString(30, u'x')); // what the box shows
    name->paste();                                                              // told once for one typing
    // A second paste during the same typing gives no second message.
    QCOMPARE((*m_prompts)->shown.size(), 1);
}

void TestDbControls::maskedBoxStoresDigitsAndKeepsFocusOnHalfTypedPhone()
{
    Window w;
    auto* phone = w.add(new dbw::DBEdit(&m_fx.source(), "PHONE"));
    m_fx.people().open();
    ds::Field* field = m_fx.people().fieldByName("PHONE");
    QCOMPARE(phone->displayText(), QStringLiteral("(11)3456-7890"));
    m_fx.people().next();
    // Bia's eight stored digits show with a blank area code.
    QCOMPARE(phone->displayText(), QStringLiteral("(  )3456-7890"));
    QVERIFY(w.showActive());

    phone->setFocus();
    QTRY_VERIFY(phone->hasFocus());
    phone->selectAll();
    // Backspace clears the selected masked text, leaving the mask empty for typing.
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClicks(phone, "2198765432");
    QCOMPARE(phone->displayText(), QStringLiteral("(21)9876-5432"));
    // The field holds only the digits, without the mask's brackets and dash.
    QCOMPARE(field->asString(), QStringLiteral("2198765432"));
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QVERIFY((*m_prompts)->errors.isEmpty());

    phone->setFocus();
    QTRY_VERIFY(phone->hasFocus());
    phone->selectAll();
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClicks(phone, "1134");
    w.elsewhere->setFocus(Qt::TabFocusReason);
    // Four digits leave the mask unfilled, so leaving raises one error and the focus comes back.
    QCOMPARE((*m_prompts)->errors, QStringList{"Invalid input. Press ESC to cancel changes."});
    QTRY_VERIFY(phone->hasFocus());
    QCOMPARE(phone->displayText(), QStringLiteral("(11)34  -    "));

    // Escape brings back the value stored by the earlier tab out, so leaving again raises no new
    // error.
    QTest::keyClick(phone, Qt::Key_Escape);
    QCOMPARE(phone->displayText(), QStringLiteral("(21)9876-5432"));
    QCOMPARE(field->asString(), QStringLiteral("2198765432"));
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QCOMPARE((*m_prompts)->errors.size(), 1);
    QVERIFY(w.elsewhere->hasFocus());
}

void TestDbControls::dateThatCannotBeReadKeepsTheFocus()
{
    Window w;
    auto* born = w.add(new dbw::DBEdit(&m_fx.source(), "BORN"));
    m_fx.people().open();
    QVERIFY(w.showActive());
    born->setFocus();
    QTRY_VERIFY(born->hasFocus());
    born->selectAll();
    // February 2008 has no 31st, so the text cannot be read and the focus returns.
    QTest::keyClicks(born, "31/02/2008");
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QCOMPARE((*m_prompts)->errors.size(), 1);
    QTRY_VERIFY(born->hasFocus());

    born->selectAll();
    // 2008 is a leap year, so this date is stored and no second error appears.
    QTest::keyClicks(born, "29/02/2008");
    w.elsewhere->setFocus(Qt::TabFocusReason);
    QCOMPARE((*m_prompts)->errors.size(), 1);
    QCOMPARE(m_fx.people().fieldByName("BORN")->asDate(), QDate(2008, 2, 29));
    QCOMPARE(born->text(), QStringLiteral("29/02/2008"));
}

void TestDbControls::dateIsTypedAsInEveryDateBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("digits alone") << "12032018" << QDate(2018, 3, 12);
    QTest::newRow("with its separators") << "12/03/2018" << QDate(2018, 3, 12);
    // These rows cut typed two-digit years at 30: 30 gives 2030 and 31 gives 1931. This differs
    // from readDate's window around a reference year.
    QTest::newRow("two-digit year up to 30: 2000s") << "120330" << QDate(2030, 3, 12);
    QTest::newRow("two-digit year above 30: 1900s") << "120331" << QDate(1931, 3, 12);
    QTest::newRow("no such day") << "30022018" << QDate();
}

void TestDbControls::dateIsTypedAsInEveryDateBox()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    Window w;
    auto* born = w.add(new dbw::DBEdit(&m_fx.source(), "BORN"));
    m_fx.people().open();
    QVERIFY(w.showActive());
    born->setFocus();
    QTRY_VERIFY(born->hasFocus());
    born->selectAll();
    // Backspace clears the selection, and the cursor goes to the start, so typing fills the mask
    // from its first place.
    QTest::keyClick(born, Qt::Key_Backspace);
    born->setCursorPosition(0);
    QTest::keyClicks(born, typed);
    w.elsewhere->setFocus(Qt::TabFocusReason);
    if (date.isValid()) {
        QVERIFY2((*m_prompts)->errors.isEmpty(), qPrintable((*m_prompts)->errors.join('|')));
        QCOMPARE(m_fx.people().fieldByName("BORN")->asDate(), date);
        QCOMPARE(born->displayText(), date.toString("dd/MM/yyyy"));
    } else {
        QCOMPARE((*m_prompts)->errors.size(), 1);
        QTRY_VERIFY(born->hasFocus());
    }
}

void TestDbControls::dropDownListWritesThroughEntryText()
{
    // The words map to the codes A, S and F through the fixture's STATUS text handlers.
    dbw::DBComboBox status(&m_fx.source(), "STATUS", {"Active", "Suspended", "Discharged"});
    // Before the dataset opens, no entry is selected.
    QCOMPARE(status.currentIndex(), -1);
    m_fx.people().open();
    QCOMPARE(status.currentText(), QStringLiteral("Suspended"));

    status.setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits it to act as a user's pick.
    // "Discharged" then goes through onSetText and stores "F".
    emit status.activated(2);
    QCOMPARE(m_fx.people().state(), State::Edit);
    QCOMPARE(m_fx.people().fieldByName("STATUS")->asString(), QStringLiteral("F"));

    m_fx.people().post();
    m_fx.people().next();
    QCOMPARE(status.currentText(), QStringLiteral("Active"));
}

void TestDbControls::lookupComboListsInRowOrderAndWritesKey()
{
    dbw::DBLookupComboBox kind(&m_fx.source(), "KindLabel");
    m_fx.people().open();
    // Kinds are listed in the kinds dataset's ID order; Ana's kind 2 selects "parent".
    QCOMPARE(kind.count(), 2);
    QCOMPARE(kind.itemText(0), QStringLiteral("child"));
    QCOMPARE(kind.currentText(), QStringLiteral("parent"));
    QCOMPARE(kind.accessibleName(), QStringLiteral("KIND OF PERSON"));

    emit kind.activated(0);
    // Picking entry 0 writes that kind's ID into KIND, and the lookup label follows.
    QCOMPARE(m_fx.people().fieldByName("KIND")->asInteger(), 1);
    QCOMPARE(m_fx.people().fieldByName("KindLabel")->asString(), QStringLiteral("child"));
    QCOMPARE(kind.currentText(), QStringLiteral("child"));

    // Rows added to the lookup table show at once, in the table's order.
    m_fx.kinds().append();
    m_fx.kinds().fieldByName("LABEL")->setValue("aunt");
    // The new kind takes its ID from the shared sequence and is expected as the third entry, while
    // the current pick stays unchanged.
    m_fx.kinds().post();
    QCOMPARE(kind.count(), 3);
    QCOMPARE(kind.itemText(2), QStringLiteral("aunt"));
    QCOMPARE(kind.currentText(), QStringLiteral("child"));
}

void TestDbControls::controlsFollowTheDataSourceAndRequiredFieldFocus()
{
    Window w;
    auto* text = w.add(new dbw::DBText(&m_fx.source(), "NAME"));
    auto* name = w.add(new dbw::DBEdit(&m_fx.source(), "NAME"));
    name->setAccessibleName("patient name");
    m_fx.people().open();
    QCOMPARE(text->text(), QStringLiteral("Ana"));
    // A hand-set accessible name is kept when the dataset opens, not replaced by the field name.
    QCOMPARE(name->accessibleName(), QStringLiteral("patient name"));

    std::unique_ptr<ds::DataSet> others = m_fx.makePeople();
    others->open();
    others->last();
    // Changing the source's dataset refreshes every bound control from the new dataset's current
    // row, Bia, last in name order.
    m_fx.source().setDataSet(others.get());
    QCOMPARE(text->text(), QStringLiteral("Bia"));
    QCOMPARE(name->text(), QStringLiteral("Bia"));
    m_fx.people().first(); // no longer followed
    QCOMPARE(text->text(), QStringLiteral("Bia"));

    QVERIFY(w.showActive());
    w.elsewhere->setFocus();
    QTRY_VERIFY(w.elsewhere->hasFocus());
    others->append();
    others->fieldByName("PHONE")->setValue("1112345678");
    // The appended row has no NAME, so post throws, and the edit bound to NAME takes the focus.
    QVERIFY_THROWS_EXCEPTION(ds::Error, others->post());
    QVERIFY(name->hasFocus());
    // With no dataset, the text is emptied and the edit becomes read-only.
    m_fx.source().setDataSet(nullptr);
    QCOMPARE(text->text(), QString());
    QVERIFY(name->isReadOnly());
}

void TestDbControls::deferredMemoLoadsOnlyWhenTold()
{
    dbw::DBMemo memo(&m_fx.source(), "NOTES");
    memo.setDeferredLoad(true);
    ds::DataSet& people = m_fx.people();
    people.open();
    // While deferred, the memo shows the field name in brackets and stays read-only until loaded.
    QCOMPARE(memo.toPlainText(), QStringLiteral("(NOTES)"));
    QVERIFY(memo.isReadOnly());

    memo.loadMemo();
    QCOMPARE(memo.toPlainText(), QStringLiteral("notes of Ana"));
    QVERIFY(!memo.isReadOnly());
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, " and more");
    QCOMPARE(people.state(), State::Edit);
    // Typing into a loaded memo keeps it loaded and writes the text to NOTES.
    QVERIFY(memo.isLoaded()); // its own typing keeps it loaded
    QCOMPARE(people.fieldByName("NOTES")->asString(), QStringLiteral("notes of Ana and more"));

    people.post(); // a save unloads
    QCOMPARE(memo.toPlainText(), QStringLiteral("(NOTES)"));
    // Return on an unloaded memo loads it again, showing the saved text.
    QTest::keyClick(&memo, Qt::Key_Return);
    QCOMPARE(memo.toPlainText(), QStringLiteral("notes of Ana and more"));

    people.next(); // so does a move
    QVERIFY(!memo.isLoaded());
    // A double-click on the viewport also loads the memo, now showing Bia's notes.
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton);
    QCOMPARE(memo.toPlainText(), QStringLiteral("notes of Bia"));
}

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
