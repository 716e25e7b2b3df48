/*
 * Tests EditMask, which converts between the text a field stores and the text shown with the
 * mask's literals and blanks. EditMask also tells whether shown text is blank or complete, and
 * translates the mask to QLineEdit input-mask syntax. The tests also cover MaskedEditBehaviour,
 * which puts a mask on a plain QLineEdit. It keeps the stored text in step with typing, restores
 * the last set text on Escape, and reports unacceptable text through an error handler when focus
 * leaves. A mask string is a pattern, then after ';' a flag for storing separators (1 stores
 * them), then the blank character. A '|' separates alternative forms.
 */
#include "lib/dbwidgets/editmask.h"
#include "lib/dbwidgets/errors.h"
#include "lib/dbwidgets/maskededit.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using dbw::EditMask;

namespace {

// The two area-code digits and the fourth digit before the dash may be blank. A leading '!' fills
// from the right, separators are not stored, and blanks show as spaces.
const QString kPhone = QStringLiteral("!\\(99\\)0009-0000;0; ");
// Two optional letters, shown in upper case.
const QString kState = QStringLiteral(">ll;0; ");
// Five required digits followed by three optional ones.
const QString kPostalCode = QStringLiteral("00\\.000\\-999;0; ");
// Ten digits, or eleven in the longer form.
const QString kPhones = QStringLiteral("!\\(99\\) 0009-0000|!\\(99\\) 00000-0000;0; ");

// Used to check that errorDisplayText keeps a derived error's own message, while the base
// InputMaskError gets the generic text.
class DerivedMaskError : public dbw::InputMaskError
{
public:
    using dbw::InputMaskError::InputMaskError;
};

} // namespace

class TestEditMask : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void storedText_data();
    void storedText();
    void acceptance_data();
    void acceptance();
    void lineEditMask_data();
    void lineEditMask();
    void errorDisplayText();
    void plainLineEditTypesStoresAndChecksOnLeave();
    void phoneGrowsToElevenDigits_data();
    void phoneGrowsToElevenDigits();
};

void TestEditMask::shownText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("phone, full") << kPhone << "1134567890"
                                 << "(11)3456-7890";
    QTest::newRow("phone, no area code: blanks on the left") << kPhone << "34567890"
                                                             << "(  )3456-7890";
    QTest::newRow("phone, nine digits shift right") << kPhone << "113456789"
                                                    << "( 1)1345-6789";
    QTest::newRow("phone, empty") << kPhone << ""
                                  << "(  )    -    ";
    QTest::newRow("phone stored with its separators") << kPhone << "(11)3456-7890"
                                                      << "(11)3456-7890";
    QTest::newRow("phone, blank inside kept") << kPhone << "11345 7890"
                                              << "(11)345 -7890";
    QTest::newRow("phone of two forms, ten digits") << kPhones << "1933334444"
                                                    << "(19) 3333-4444";
    QTest::newRow("phone of two forms, eleven digits") << kPhones << "19991112222"
                                                       << "(19) 99111-2222";
    QTest::newRow("phone of two forms, no area code") << kPhones << "33334444"
                                                      << "(  ) 3333-4444";
    QTest::newRow("phone of two forms, blank inside") << kPhones << "11345 7890"
                                                      << "(11) 345 -7890";
    QTest::newRow("state, upper case") << kState << "sp"
                                       << "SP";
    QTest::newRow("state, one letter: blank on the right") << kState << "S"
                                                           << "S ";
    QTest::newRow("postal code, full") << kPostalCode << "12345678"
                                       << "12.345-678";
    QTest::newRow("postal code, short") << kPostalCode << "12345"
                                        << "12.345-   ";
    QTest::newRow("postal code, too long") << kPostalCode << "123456789"
                                           << "12.345-678";
    QTest::newRow("separators stored, underscore blank") << "99/99;1;_"
                                                         << "12/3"
                                                         << "12/3_";
    QTest::newRow("no mask") << ""
                             << "free text"
                             << "free text";
}

void TestEditMask::shownText()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const EditMask m(mask);
    // formFor picks the alternative that displays the stored value. With the two-form phone mask,
    // ten digits take the first form and eleven take the second.
    QCOMPARE(m.formFor(stored).shownText(stored), shown);
}

void TestEditMask::storedText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("phone, full") << kPhone << "(11)3456-7890"
                                 << "1134567890";
    QTest::newRow("phone, no area code") << kPhone << "(  )3456-7890"
                                         << "34567890";
    QTest::newRow("phone, blank inside") << kPhone << "(11)345 -7890"
                                         << "11345 7890";
    QTest::newRow("phone, nothing typed") << kPhone << "(  )    -    "
                                          << "";
    QTest::newRow("state") << kState << "SP"
                           << "SP";
    QTest::newRow("postal code, short") << kPostalCode << "12.345-   "
                                        << "12345";
    QTest::newRow("separators stored") << "99/99;1;_"
                                       << "12/3_"
                                       << "12/3";
}

void TestEditMask::storedText()
{
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    const EditMask m(mask);
    // Each row must convert in both directions, so storedText and shownText undo each other on
    // these values.
    QCOMPARE(m.storedText(shown), stored);
    QCOMPARE(m.shownText(stored), shown); // and back
}

// "blank" means no place is filled, and "complete" means every required place is filled. Text is
// accepted if it is either, so an empty phone passes and a half-typed one does not.
void TestEditMask::acceptance_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("complete");
    QTest::newRow("phone half typed") << kPhone << "(11)34  -    " << false << false;
    QTest::newRow("phone without area code") << kPhone << "(  )3456-7890" << false << true;
    QTest::newRow("phone without optional fourth digit") << kPhone << "(11)345 -7890" << false << true;
    QTest::newRow("phone empty") << kPhone << "(  )    -    " << true << false;
    QTest::newRow("postal code, required digit missing") << kPostalCode << "12.34 -   " << false << false;
    QTest::newRow("postal code, optional part missing") << kPostalCode << "12.345-   " << false << true;
    QTest::newRow("state, optional letters") << kState << "S " << false << true;
    // A letter in a required digit place makes the text neither blank nor complete.
    QTest::newRow("letter in a digit place") << "000;0; "
                                             << "1a2" << false << false;
}

void TestEditMask::acceptance()
{
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QFETCH(bool, blank);
    QFETCH(bool, complete);
    const EditMask m(mask);
    QCOMPARE(m.isBlank(shown), blank);
    QCOMPARE(m.isComplete(shown), complete);
    QCOMPARE(m.accepts(shown), blank || complete);
}

void TestEditMask::lineEditMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("lineEdit");
    // The required and optional digit characters swap in QLineEdit syntax: 0 becomes 9 and 9
    // becomes 0. The mask's blank follows the ';'.
    QTest::newRow("phone") << kPhone << "\\(00\\)9990\\-9999; ";
    QTest::newRow("state") << kState << ">aa; ";
    QTest::newRow("postal code") << kPostalCode << "99\\.999\\-000; ";
    // This mask has no blank part, so the default blank '_' is appended.
    QTest::newRow("case switched off, default blank") << "<L<>L_c"
                                                      << "<A!A\\ x;_";
}

void TestEditMask::lineEditMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, lineEdit);
    QCOMPARE(EditMask(mask).lineEditMask(), lineEdit);
}

void TestEditMask::errorDisplayText()
{
    // A plain InputMaskError shows a generic prompt. A derived one keeps its own text, and any
    // other error shows its message.
    QCOMPARE(dbw::errorDisplayText(dbw::InputMaskError("typed text does not fit")),
             QStringLiteral("Invalid input. Press ESC to cancel changes."));
    QCOMPARE(dbw::errorDisplayText(DerivedMaskError("own words")), QStringLiteral("own words"));
    QCOMPARE(dbw::errorDisplayText(ds::Error("Field 'NOME' must have a value")),
             QStringLiteral("Field 'NOME' must have a value"));
}

void TestEditMask::plainLineEditTypesStoresAndChecksOnLeave()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* phone = new QLineEdit;
    auto* other = new QLineEdit;
    layout->addWidget(phone);
    layout->addWidget(other);
    // The behaviour works on an ordinary QLineEdit, so no special widget is needed.
    auto* mask = new dbw::MaskedEditBehaviour(phone);
    mask->setEditMask(kPhone);
    QStringList errors;
    // Errors are collected here instead of being shown, so the test can read the exact messages.
    mask->setErrorHandler([&](const std::exception& e) { errors << dbw::errorDisplayText(e); });
    // This value, with no area code, is what Escape goes back to.
    mask->setStoredText("34567890");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    phone->setFocus();
    QTRY_VERIFY(phone->hasFocus());
    // With the cursor at the first place, the ten digits fill the mask from left to right.
    phone->setCursorPosition(0);
    QTest::keyClicks(phone, "1134567890");
    QCOMPARE(phone->displayText(), QStringLiteral("(11)3456-7890"));
    QCOMPARE(mask->storedText(), QStringLiteral("1134567890"));

    QTest::keyClick(phone, Qt::Key_Escape); // back to the text last set
    QCOMPARE(mask->storedText(), QStringLiteral("34567890"));

    phone->selectAll();
    QTest::keyClick(phone, Qt::Key_Backspace);
    QTest::keyClicks(phone, "1134");
    // Leaving with an incomplete phone sends the generic message to the handler. Focus is put back
    // on the phone, and the half-typed text is kept.
    other->setFocus(Qt::TabFocusReason);
    QCOMPARE(errors, QStringList{"Invalid input. Press ESC to cancel changes."});
    QTRY_VERIFY(phone->hasFocus());
    QCOMPARE(phone->displayText(), QStringLiteral("(11)34  -    "));
}

// "typed" is the keys pressed; "shown" and "stored" are the results. "accepted" tells whether
// validate() passes.
void TestEditMask::phoneGrowsToElevenDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ten digits") << "1933334444"
                                << "(19) 3333-4444"
                                << "1933334444" << true;
    QTest::newRow("eleven digits") << "19991112222"
                                   << "(19) 99111-2222"
                                   << "19991112222" << true;
    // The mask refuses a twelfth digit, so the text stays at the eleven-digit form.
    QTest::newRow("a twelfth is refused") << "199911122223"
                                          << "(19) 99111-2222"
                                          << "19991112222" << true;
    QTest::newRow("letters are not digits") << "1933334444x"
                                            << "(19) 3333-4444"
                                            << "1933334444" << true;
    // Nine digits leave the last required place blank, so validate() fails.
    QTest::newRow("nine digits: the last place empty") << "193333444"
                                                       << "(19) 3333-444 "
                                                       << "193333444" << false;
}

void TestEditMask::phoneGrowsToElevenDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(bool, accepted);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* phone = new QLineEdit;
    layout->addWidget(phone);
    auto* mask = new dbw::MaskedEditBehaviour(phone);
    mask->setEditMask(kPhones);
    // Starts from empty, so every typed character is new input.
    mask->setStoredText(QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    phone->setFocus();
    phone->setCursorPosition(0);
    QTest::keyClicks(phone, typed);
    QCOMPARE(phone->displayText(), shown);
    QCOMPARE(mask->storedText(), stored);
    // Typing marks the text modified even when some characters are refused.
    QCOMPARE(mask->isModified(), true);
    bool valid = true;
    try {
        // validate() throws InputMaskError for text that is neither blank nor complete.
        mask->validate();
    } catch (const dbw::InputMaskError&) {
        valid = false;
    }
    QCOMPARE(valid, accepted);
    // A stored value shows in the form that holds it.
    if (accepted) {
        // Clearing first means the form shown comes from the stored value alone, not from what was
        // typed.
        mask->setStoredText(QString());
        mask->setStoredText(stored);
        QCOMPARE(phone->displayText(), shown);
    }
}

QTEST_MAIN(TestEditMask)
#include "tst_editmask.moc"
