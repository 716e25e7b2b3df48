/*
 * Checks the name search: first the searchmatch functions, which find an entry by its beginning,
 * by text inside it, or by position within one entry, comparing without case by upper-casing as
 * the default locale does; then the TfrmLocalizar dialog built on them. Each test gets a new
 * dialog from init. open() fills it with kNames, shows it and expects the focus in the edit box,
 * and type() drives that box key by key. The dialog tests cover completion while typing, the
 * mid-search result line with its blue bold match, the list of multiple results with seven visible
 * rows, accepting and cancelling, and the Tab order with accessible names.
 */
#include "ui/searchmatch.h"
#include "ui/unlocalizar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// Ten names: BIA first, ALICE before ANA, two ANAs, an accented name, more than seven beginning with A.
const QStringList kNames = {"BIA",    "ALICE",  "ANA",    "ANABELA", "ÂNGELA",   "ANA",
                            "AURORA", "AMANDA", "ARTHUR", "ALINE",   "Ana Maria"};

} // namespace

class TestLocalizar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void matching_data();
    void matching();
    void listMatchesStopAtTheLimitAndKeepListOrder();
    void upperCaseAsTheLocaleMakesIt_data();
    void upperCaseAsTheLocaleMakesIt();

    void completion_data();
    void completion();
    void preselectionIsWhollySelectedAndNotCompleted();
    void typingOverThePreselectionCompletesTheLetter();

    void midSearchShowsTheFirstHitWithTheMatchInBlueBold();
    void backspaceOutsideCompletionCutsFromTheCharacterBeforeTheCaret();
    void modeChangesEmptyTheEditBox();

    void listShowsTheVisibleRowsOnly_data();
    void listShowsTheVisibleRowsOnly();
    void listRowRepeatsTheMatchInBlue();
    void listRowChosenByDownArrowAndOk();
    void listRowChosenByDoubleClick();
    void hiddenListRowDoesNotCount();

    void enterAcceptsAndEscapeCancels();
    void controlsInTabOrderWithAccessibleNames();

private:
    void open(const QStringList& entries = kNames);
    void type(const QString& keys);
    void tick(const char* box, bool on = true);
    QLineEdit* edit() const { return m_dialog->Edit1; }
    QListWidget* list() const { return m_dialog->findChild<QListWidget*>("ListBox1"); }
    QTextEdit* resultLine() const { return m_dialog->findChild<QTextEdit*>("resultLine"); }
    QStringList listRows() const;

    // Created by init and destroyed by cleanup, so no state carries from one test to the next.
    std::unique_ptr<TfrmLocalizar> m_dialog;
};

void TestLocalizar::init()
{
    m_dialog = std::make_unique<TfrmLocalizar>();
}

void TestLocalizar::cleanup()
{
    m_dialog.reset();
}

// Entries are set before the dialog is shown; waiting for exposure makes later keystrokes reach a
// visible box, and the focus check makes sure they go to Edit1.
void TestLocalizar::open(const QStringList& entries)
{
    m_dialog->SetEntries(entries);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(QApplication::focusWidget(), edit());
}

// Types into the edit box; '\b' is Backspace.
void TestLocalizar::type(const QString& keys)
{
    // ASCII goes through keyClicks; any other character is sent as a bare key event with
    // Qt::Key_unknown carrying the character as its text, so letters such as 'â' reach the box
    // without a key code.
    for (QChar key : keys) {
        if (key == '\b')
            QTest::keyClick(edit(), Qt::Key_Backspace);
        else if (key.unicode() < 128)
            QTest::keyClicks(edit(), QString(key));
        else
            QTest::sendKeyEvent(QTest::Click, edit(), Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
}

// setChecked changes nothing and emits no signal when the box is already in that state, so
// tick(box, false) on an unticked box is a no-op.
void TestLocalizar::tick(const char* box, bool on)
{
    auto* check = m_dialog->findChild<QCheckBox*>(box);
    QVERIFY(check);
    check->setChecked(on);
}

// Texts of all items in row order; count() includes hidden items too.
QStringList TestLocalizar::listRows() const
{
    QStringList rows;
    for (int r = 0; r < list()->count(); ++r)
        rows << list()->item(r)->text();
    return rows;
}

// expected is the index in kNames, or -1 for none; for "occurrence" it is the position inside
// "ANABELA". Examples: folded "an" skips ALICE and hits ANA at 2; case sensitive, no entry begins
// with "an", yet "Ana M" hits 10; empty text matches index 0 at the beginning but nothing inside;
// plain "AN" does not reach ÂNGELA while "â" does; "bel" starts at position 3 of ANABELA.
void TestLocalizar::matching_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("expected");
    QTest::newRow("beginning, small letters fold") << "start"
                                                   << "an" << false << 2;
    QTest::newRow("beginning, case sensitive") << "start"
                                               << "an" << true << -1;
    QTest::newRow("beginning, case sensitive exact") << "start"
                                                     << "Ana M" << true << 10;
    QTest::newRow("beginning, empty matches the first") << "start"
                                                        << "" << false << 0;
    QTest::newRow("beginning, small accent folds") << "start" << QString::fromUtf8("â") << false << 4;
    QTest::newRow("beginning, plain letter is not the accented") << "start"
                                                                 << "AN" << false << 2;
    QTest::newRow("beginning, longer than every entry") << "start"
                                                        << "ANABELAS" << false << -1;
    QTest::newRow("beginning, digits") << "start"
                                       << "123" << false << -1;
    QTest::newRow("inside, first hit in list order") << "inside"
                                                     << "LI" << false << 1;
    QTest::newRow("inside, accent folds") << "inside" << QString::fromUtf8("âng") << false << 4;
    QTest::newRow("inside, empty is in nothing") << "inside"
                                                 << "" << false << -1;
    QTest::newRow("inside, case sensitive") << "inside"
                                            << "maria" << true << -1;
    QTest::newRow("occurrence, after the start") << "occurrence"
                                                 << "bel" << false << 3;
    QTest::newRow("occurrence, none") << "occurrence"
                                      << "x" << false << -1;
}

void TestLocalizar::matching()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    if (how == "start")
        QCOMPARE(searchmatch::firstStartingWith(kNames, text, caseSensitive), expected);
    else if (how == "inside")
        QCOMPARE(searchmatch::firstContaining(kNames, text, caseSensitive), expected);
    else
        QCOMPARE(searchmatch::occurrence("ANABELA", text, caseSensitive), expected);
}

void TestLocalizar::listMatchesStopAtTheLimitAndKeepListOrder()
{
    // After the text come whether to search inside, whether case counts, and the limit. For "a"
    // from the beginning, ALICE, ANA, ANABELA, ANA, AURORA, AMANDA and ARTHUR fill the seven
    // places; ÂNGELA does not begin with plain A, and ALINE and Ana Maria fall past the limit.
    // Empty text matches every entry from the beginning but none inside, and "NA" inside finds 2,
    // 3, 5 and 10.
    QCOMPARE(searchmatch::matches(kNames, "a", false, false, 7), (QList<int>{1, 2, 3, 5, 6, 7, 8}));
    QCOMPARE(searchmatch::matches(kNames, "", false, false, 3), (QList<int>{0, 1, 2}));
    QCOMPARE(searchmatch::matches(kNames, "", true, false, 7), QList<int>{});
    QCOMPARE(searchmatch::matches(kNames, "ana", true, true, 7), QList<int>{});
    QCOMPARE(searchmatch::matches(kNames, "NA", true, false, 7), (QList<int>{2, 3, 5, 10}));
    // Upper-casing that lengthens the text keeps positions in the entry's own characters.
    QCOMPARE(searchmatch::occurrence(QString::fromUtf8("straße nova"), "NOVA", false), 7);
}

void TestLocalizar::upperCaseAsTheLocaleMakesIt_data()
{
    QTest::addColumn<QString>("locale");
    // Locales whose upper-casing rules differ, such as Turkish with its dotted and dotless i, plus
    // C.
    for (const char* name : {"pt_BR", "en_US", "de_DE", "tr_TR", "lt_LT", "C"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLocalizar::upperCaseAsTheLocaleMakesIt()
{
    QFETCH(QString, locale);
    // The default locale is saved and then restored at the end, so later rows and tests run under
    // the one they started with.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    for (const char* text : {"joão da conceição", "straße", "ﬁm", "istanbul ı i", "Ĳssel", "ǆ", "ŉ", "µ"}) {
        const QString entry = QString::fromUtf8(text);
        // The case-insensitive comparison text must equal the default locale's toUpper for each
        // sample, including ligatures, ß and the Turkish i's.
        QCOMPARE(searchmatch::comparable(entry, false), QLocale().toUpper(entry));
    }
    QLocale::setDefault(before);
}

void TestLocalizar::completion_data()
{
    // Keys typed, whether Case sensitive is ticked, the box text, the selected completed tail and
    // the chosen index. E.g. "a" becomes ALICE with LICE selected, the typed letter taking the
    // entry's case; "an\b" deletes the selected tail and the N, leaving "A", which completes to
    // ALICE again; "ax" keeps the completed "A", adds x, selects nothing and chooses -1.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("chosen");
    QTest::newRow("first letter") << "a" << false << "ALICE"
                                  << "LICE" << 1;
    QTest::newRow("two letters reach ANA") << "an" << false << "ANA"
                                           << "A" << 2;
    QTest::newRow("backspace drops the letter and the tail") << "an\b" << false << "ALICE"
                                                             << "LICE" << 1;
    QTest::newRow("emptied box brings back the first entry") << "a\b" << false << "BIA"
                                                             << "BIA" << 0;
    QTest::newRow("whole name typed") << "anabela" << false << "ANABELA"
                                      << "" << 3;
    QTest::newRow("digits stay") << "123" << false << "123"
                                 << "" << -1;
    QTest::newRow("no match after a match cuts the tail") << "ax" << false << "Ax"
                                                          << "" << -1;
    QTest::newRow("small accent completes the capital")
        << QString::fromUtf8("â") << false << QString::fromUtf8("ÂNGELA") << "NGELA" << 4;
    QTest::newRow("case sensitive refuses small letters") << "ana" << true << "ana"
                                                          << "" << -1;
    QTest::newRow("case sensitive completes its own case") << "An" << true << "Ana Maria"
                                                           << "a Maria" << 10;
}

void TestLocalizar::completion()
{
    QFETCH(QString, keys);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(int, chosen);
    open();
    tick("chbxDifMaiMin", caseSensitive);
    type(keys);
    QCOMPARE(edit()->text(), text);
    QCOMPARE(edit()->selectedText(), selected);
    // The selection must start where typing ended: ALICE is 5 long and LICE 4, so it starts at 1.
    if (!selected.isEmpty())
        QCOMPARE(edit()->selectionStart(), text.size() - selected.size());
    QCOMPARE(m_dialog->ChosenIndex(), chosen);
}

void TestLocalizar::preselectionIsWhollySelectedAndNotCompleted()
{
    // No entries are set yet, so nothing is chosen.
    QCOMPARE(m_dialog->ChosenIndex(), -1);
    m_dialog->SetEntries(kNames);
    // SelectIndex(-1) leaves the box empty.
    m_dialog->SelectIndex(-1);
    QCOMPARE(edit()->text(), QString());

    // The second ANA stays chosen: completion would have picked the first.
    m_dialog->SelectIndex(5);
    QCOMPARE(edit()->text(), QStringLiteral("ANA"));
    QCOMPARE(edit()->selectedText(), QStringLiteral("ANA"));
    QCOMPARE(m_dialog->ChosenIndex(), 5);
    // An index past the last entry is ignored, and the earlier choice stays.
    m_dialog->SelectIndex(kNames.size());
    QCOMPARE(m_dialog->ChosenIndex(), 5);
}

void TestLocalizar::typingOverThePreselectionCompletesTheLetter()
{
    m_dialog->SetEntries(kNames);
    m_dialog->SelectIndex(3);
    open();
    // A preselection shows the whole name selected, with no typed prefix.
    QCOMPARE(edit()->selectedText(), QStringLiteral("ANABELA"));
    // The typed b replaces the selection and completes afresh: BIA with IA selected, index 0.
    type("b");
    QCOMPARE(edit()->text(), QStringLiteral("BIA"));
    QCOMPARE(edit()->selectedText(), QStringLiteral("IA"));
    QCOMPARE(m_dialog->ChosenIndex(), 0);
}

void TestLocalizar::midSearchShowsTheFirstHitWithTheMatchInBlueBold()
{
    m_dialog->SetEntries(kNames);
    m_dialog->SelectIndex(2);
    open();
    // Ticking Mid search while a name is shown empties the box.
    tick("chbxProcNoMeio");
    QCOMPARE(edit()->text(), QString());
    QCOMPARE(m_dialog->ChosenIndex(), -1); // the preselected name was emptied: nothing contains ""
    type("bel");
    QCOMPARE(edit()->text(), QStringLiteral("bel"));
    // In mid search the box keeps the letters as typed, and the first entry containing them
    // appears on the result line.
    QCOMPARE(resultLine()->toPlainText(), QStringLiteral("ANABELA"));
    QCOMPARE(m_dialog->ChosenIndex(), 3);
    const QTextBlock line = resultLine()->document()->firstBlock();
    QStringList blue;
    // Walks the formatted fragments of the result line and gathers those drawn blue and bold; only
    // the matched part, in the entry's own case, may qualify.
    for (auto fragment = line.begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        if (format.foreground().color() == QColor(Qt::blue) && format.fontWeight() == QFont::Bold)
            blue << fragment.fragment().text();
    }
    QCOMPARE(blue, QStringList{"BEL"});

    // "belx" is in no entry, so the line is cleared and the choice goes back to -1.
    type("x");
    QCOMPARE(resultLine()->toPlainText(), QString());
    QCOMPARE(m_dialog->ChosenIndex(), -1);
}

void TestLocalizar::backspaceOutsideCompletionCutsFromTheCharacterBeforeTheCaret()
{
    open();
    tick("chbxProcNoMeio");
    type("anabel");
    // With the caret after "ana", Backspace removes that a and everything after it, "bel"
    // included, leaving "an", whose first hit inside is ANA at 2.
    edit()->setCursorPosition(3);
    type("\b");
    QCOMPARE(edit()->text(), QStringLiteral("an"));
    QCOMPARE(m_dialog->ChosenIndex(), 2);
    // With the caret at 0 there is no character before it, and the text stays.
    edit()->setCursorPosition(0);
    type("\b");
    QCOMPARE(edit()->text(), QStringLiteral("an"));
}

void TestLocalizar::modeChangesEmptyTheEditBox()
{
    open();
    tick("chbxProcNoMeio");
    tick("chbxProcNoMeio", false); // box empty: stays empty
    QCOMPARE(edit()->text(), QString());
    tick("chbxProcNoMeio");
    // Of all entries, only AURORA contains "rora".
    type("rora");
    QCOMPARE(resultLine()->toPlainText(), QStringLiteral("AURORA"));
    tick("chbxProcNoMeio", false); // box held text: completion runs on the emptied box
    QCOMPARE(resultLine()->toPlainText(), QString());
    QCOMPARE(edit()->text(), QStringLiteral("BIA"));
    QCOMPARE(edit()->selectedText(), QStringLiteral("BIA"));
    QCOMPARE(m_dialog->ChosenIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), edit());
}

void TestLocalizar::listShowsTheVisibleRowsOnly_data()
{
    // Whether mid search is on, the keys typed once the list shows, and the rows expected. From
    // the beginning an empty box lists the first seven names, and "an" lists the four names
    // beginning so but not ÂNGELA.
    QTest::addColumn<bool>("midSearch");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("empty box, first seven")
        << false << "" << QStringList{"BIA", "ALICE", "ANA", "ANABELA", "ÂNGELA", "ANA", "AURORA"};
    QTest::newRow("beginning") << false << "an" << QStringList{"ANA", "ANABELA", "ANA", "Ana Maria"};
    QTest::newRow("beginning, eighth hit left out")
        << false << "a" << QStringList{"ALICE", "ANA", "ANABELA", "ANA", "AURORA", "AMANDA", "ARTHUR"};
    QTest::newRow("mid search, empty box lists nothing") << true << "" << QStringList{};
    QTest::newRow("mid search") << true << "li" << QStringList{"ALICE", "ALINE"};
}

void TestLocalizar::listShowsTheVisibleRowsOnly()
{
    QFETCH(bool, midSearch);
    QFETCH(QString, keys);
    QFETCH(QStringList, rows);
    m_dialog->SetEntries(kNames);
    // AURORA is preselected, so the box holds text before the list is turned on.
    m_dialog->SelectIndex(6);
    open();
    tick("chbxProcNoMeio", midSearch);
    // Ticking Mid search emptied the box, so a letter is typed to give it text again.
    if (midSearch)
        type("z");
    tick("chbxMultiResult"); // the box held text: emptying it lists anew
    QVERIFY(list()->isVisible());
    QCOMPARE(edit()->text(), QString());
    type(keys);
    QCOMPARE(listRows(), rows);
    // The list is sized for exactly seven rows of kRowHeight.
    QCOMPARE(list()->contentsRect().height() / TfrmLocalizar::kRowHeight, 7);
    QCOMPARE(m_dialog->ChosenIndex(), midSearch ? -1 : 6); // the list itself chooses nothing
}

void TestLocalizar::listRowRepeatsTheMatchInBlue()
{
    open();
    tick("chbxProcNoMeio");
    tick("chbxMultiResult");
    type("bel");
    QCOMPARE(listRows(), QStringList{"ANABELA"});
    // The row of ANABELA, whose height must be kRowHeight.
    const QRect row = list()->visualItemRect(list()->item(0));
    QCOMPARE(row.height(), TfrmLocalizar::kRowHeight);
    const QImage picture = list()->viewport()->grab(row).toImage();
    int firstBlue = -1;
    int lastBlue = -1;
    // Records the leftmost and rightmost columns holding a clearly blue pixel: blue above 150, red
    // and green below 100.
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                lastBlue = x;
                if (firstBlue < 0)
                    firstBlue = x;
            }
        }
    }
    const QFontMetrics metrics(list()->font());
    // The text starts 2 pixels in, so BEL begins after the advance of ANA, with one pixel of slack
    // on each side; e.g. with ANA 25 pixels wide, blue may start from 26.
    const int matchStart = 2 + metrics.horizontalAdvance("ANA");
    QVERIFY2(firstBlue >= matchStart - 1, qPrintable(QString::number(firstBlue)));
    QVERIFY(lastBlue <= matchStart + metrics.horizontalAdvance("BEL") + 1);
}

void TestLocalizar::listRowChosenByDownArrowAndOk()
{
    open();
    tick("chbxMultiResult");
    type("ana");
    QCOMPARE(listRows(), (QStringList{"ANA", "ANABELA", "ANA", "Ana Maria"}));
    // Row 2 is made current first, to show that Down from the box moves the focus to the list and
    // starts again at row 0.
    list()->setCurrentRow(2);
    QTest::keyClick(edit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), list());
    QCOMPARE(list()->currentRow(), 0);
    // Two Downs reach row 2, the second ANA; Return accepts it, and the choice is its index in
    // kNames, 5, not its row.
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->ChosenIndex(), 5); // the second ANA
}

void TestLocalizar::listRowChosenByDoubleClick()
{
    open();
    tick("chbxMultiResult");
    type("al");
    // "al" lists ALICE and ALINE; row 1 is ALINE, index 9 in kNames. A click selects it, then the
    // double click accepts and closes.
    const QRect row = list()->visualItemRect(list()->item(1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->ChosenIndex(), 9);
}

void TestLocalizar::hiddenListRowDoesNotCount()
{
    open();
    tick("chbxMultiResult");
    // "ar" lists only ARTHUR.
    type("ar");
    list()->setCurrentRow(0);
    tick("chbxMultiResult", false); // completion on the emptied box: BIA
    // The hidden list still holds that row; Return must accept what the box shows, BIA at 0, not
    // the hidden row.
    QCOMPARE(list()->count(), 1);
    QTest::keyClick(edit(), Qt::Key_Return);
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->ChosenIndex(), 0);
    QCOMPARE(m_dialog->Text(), QStringLiteral("BIA"));
}

void TestLocalizar::enterAcceptsAndEscapeCancels()
{
    m_dialog->SetEntries(kNames);
    // exec() blocks in its own event loop, so the keystrokes are queued to run once that loop has
    // started.
    QTimer::singleShot(0, this, [this] {
        QTest::keyClicks(edit(), "123");
        QTest::keyClick(edit(), Qt::Key_Return);
    });
    QCOMPARE(m_dialog->exec(), int(QDialog::Accepted));
    // "123" matches no entry: Return keeps the typed text, and the choice is -1.
    QCOMPARE(m_dialog->Text(), QStringLiteral("123"));
    QCOMPARE(m_dialog->ChosenIndex(), -1);

    TfrmLocalizar second;
    second.SetEntries(kNames);
    // A separate dialog checks that Escape rejects.
    QTimer::singleShot(0, this, [&second] { QTest::keyClick(second.Edit1, Qt::Key_Escape); });
    QCOMPARE(second.exec(), int(QDialog::Rejected));
}

void TestLocalizar::controlsInTabOrderWithAccessibleNames()
{
    // The prompt becomes the edit box's accessible name, as the names below show.
    m_dialog->SetPrompt("Name or ID:");
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Locate"));
    QCOMPARE(m_dialog->size(), QSize(354, 192));
    QCOMPARE(m_dialog->findChild<QWidget*>("ListBox1")->geometry(), QRect(88, 48, 244, 96));
    const QStringList focusable = {"BitBtn1",       "BitBtn2",    "Edit1",           "chbxProcNoMeio",
                                   "chbxDifMaiMin", "resultLine", "chbxMultiResult", "ListBox1"};
    QStringList order;
    QStringList names;
    // Follows the focus chain from BitBtn1, keeping only the listed widgets, until all are found
    // or the chain comes back round to BitBtn1.
    QWidget* widget = m_dialog->findChild<QWidget*>("BitBtn1");
    do {
        if (focusable.contains(widget->objectName())) {
            order << widget->objectName();
            names << widget->accessibleName();
        }
        widget = widget->nextInFocusChain();
    } while (order.size() < focusable.size() && widget != m_dialog->findChild<QWidget*>("BitBtn1"));
    // The listed order is the Tab order, and each widget's accessible name pairs with it position
    // by position.
    QCOMPARE(order, focusable);
    QCOMPARE(names, (QStringList{"OK", "Cancel", "Name or ID:", "Mid search", "Case sensitive", "Result",
                                 "View multiples results", "Results"}));
}

QTEST_MAIN(TestLocalizar)
#include "tst_localizar.moc"
