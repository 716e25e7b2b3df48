// The dialog that sets the practice's backup passphrase: typed twice and long enough, or it says why;
// the warning that losing it loses the backups; and the sheet for the safe, printed with the passphrase.
#include "vault/passphrasedialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Checks the passphrase dialog from outside: each test fills its two edit fields with simulated
// key clicks, then accepts the dialog or clicks its print button and reads the outcome from the
// problem label, the dialog result and the returned passphrase. Printing goes through the dialog's
// choosePrinter hook into a PDF in a temporary folder, and pdftotext extracts its text so the
// sheet's words can be searched. Each test builds its own dialog, so no state passes between them.
class TestPassphraseDialog : public QObject
{
    Q_OBJECT

private slots:
    void typedTwice_data();
    void typedTwice();
    void sheetForTheSafe();
};

void TestPassphraseDialog::typedTwice_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("problem"); // empty: taken
    QTest::newRow("the same twice") << "correct horse battery staple"
                                    << "correct horse battery staple"
                                    << "";
    QTest::newRow("two that differ") << "correct horse battery staple"
                                     << "correct horse battery stapel"
                                     << "The two passphrases differ.";
    // "short one" has 9 characters, one below the 10 that the message requires.
    QTest::newRow("too short") << "short one"
                               << "short one"
                               << "The passphrase must have at least 10 characters.";
    // The two empty entries agree, so the length rule is what refuses them.
    QTest::newRow("nothing") << ""
                             << ""
                             << "The passphrase must have at least 10 characters.";
}

void TestPassphraseDialog::typedTwice()
{
    QFETCH(QString, first);
    QFETCH(QString, again);
    QFETCH(QString, problem);
    TPassphraseDialog dialog(false);
    QVERIFY(dialog.lblWarning->text().contains(QStringLiteral("losing the passphrase loses the backups")));
    QTest::keyClicks(dialog.edtPassphrase, first);
    QTest::keyClicks(dialog.edtAgain, again);
    // Shown first because isVisible on the problem label is only true when the dialog itself is
    // visible.
    dialog.show();
    dialog.accept();
    // The result is Accepted exactly when the row expects no problem.
    QCOMPARE(dialog.result() == QDialog::Accepted, problem.isEmpty());
    QCOMPARE(dialog.lblProblem->isVisible(), !problem.isEmpty());
    if (!problem.isEmpty())
        QCOMPARE(dialog.lblProblem->text(), problem);
    else
        QCOMPARE(dialog.passphrase(), first);
}

void TestPassphraseDialog::sheetForTheSafe()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    TPassphraseDialog dialog(false);
    int printed = 0;
    // The counter records each time the dialog gets as far as choosing a printer.
    dialog.choosePrinter = [&](QPrinter& printer) {
        ++printed;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Nothing is printed before the passphrase is typed the same twice.
    QTest::keyClicks(dialog.edtPassphrase, QStringLiteral("Ursa Minor drinks tea"));
    dialog.btnPrint->click();
    QCOMPARE(printed, 0);
    QCOMPARE(dialog.lblProblem->text(), QStringLiteral("The two passphrases differ."));
    QTest::keyClicks(dialog.edtAgain, QStringLiteral("Ursa Minor drinks tea"));
    dialog.btnPrint->click();
    QCOMPARE(printed, 1);

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Fails after 30000 ms or if pdftotext cannot be started.
    QVERIFY(pdftotext.waitForFinished(30000));
    // simplified() joins lines and collapses runs of spaces, so a phrase wrapped across lines in
    // the PDF still matches.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains(QStringLiteral("Ursa Minor drinks tea")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("losing it loses the backups")), qPrintable(text));
}

QTEST_MAIN(TestPassphraseDialog)
#include "tst_passphrasedialog.moc"
