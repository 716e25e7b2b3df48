#pragma once

#include "vault/passphrase.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;

// The practice's backup passphrase, set by an administrator: typed twice, with the warning that losing
// it loses the backups, and a sheet to print for the practice's safe.
class TPassphraseDialog : public QDialog
{
    Q_OBJECT

public:
    // `changing`: a passphrase is set already (backups made with it still need it).
    explicit TPassphraseDialog(bool changing, QWidget* parent = nullptr);

    QString passphrase() const;
    // The printer the sheet goes to; false when the user cancels. The print dialog unless tests say
    // otherwise.
    std::function<bool(QPrinter& printer)> choosePrinter;
    // The sheet for the safe: what the passphrase is for, the passphrase and the day it was set.
    static void paintSheet(QPainter& painter, const QRect& page, const QString& passphrase, const QDate& day);

    QLabel* lblWarning;
    QLineEdit* edtPassphrase;
    QLineEdit* edtAgain;
    QLabel* lblProblem;
    QPushButton* btnPrint;

public slots:
    void accept() override;
    void printSheet();

private:
    // Why the two typed texts cannot be taken; empty when they can.
    QString problem() const;
    void showProblem(const QString& problem);
};

// A passphrase asked for: the practice's where this computer has none, or the one a backup was made
// with. Answers Passphrases' questions.
class TPassphrasePrompt : public QDialog
{
    Q_OBJECT

public:
    explicit TPassphrasePrompt(const vault::Passphrases::Question& question, QWidget* parent = nullptr);

    static std::optional<vault::Passphrases::Answer> ask(const vault::Passphrases::Question& question);

    QLineEdit* edtPassphrase;
    QCheckBox* chbxKeep;
};
