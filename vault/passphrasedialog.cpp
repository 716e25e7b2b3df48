/*
 * Builds the two Qt dialogs of the backup passphrase: one where an administrator types a new
 * passphrase twice and may print it, and one that answers a Passphrases question with one typed
 * passphrase and an optional keep choice. The first checks the typed text the same way before
 * accepting and before printing, showing the reason in a label that stays hidden until needed. The
 * printed sheet is drawn by paintSheet, which takes the page rectangle and the day as arguments,
 * so it can be drawn on any painter.
 */
#include "vault/passphrasedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

QLabel* problemLabel(QWidget* parent)
{
    // Hidden until showProblem fills it, so a dialog with nothing wrong shows no empty line.
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblProblem"));
    label->setStyleSheet(QStringLiteral("color: #a00000"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

QLineEdit* hiddenEdit(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    // Password echo: the typed characters are never shown in the field.
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(260);
    return edit;
}

} // namespace

TPassphraseDialog::TPassphraseDialog(bool changing, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassphrase"));
    setWindowTitle(QStringLiteral("Backup passphrase"));
    auto* layout = new QFormLayout(this);
    QString warning = QStringLiteral(
        "Every backup is encrypted with this passphrase, and no backup can be restored without it: "
        "<b>losing the passphrase loses the backups.</b> Print it on a sheet (or write it down) and keep "
        "it in the practice's safe.<br><br>Set the same passphrase on every computer that makes backups; "
        "Ludora keeps it in this computer's keyring.");
    if (changing)
        warning +=
            QStringLiteral("<br><br>Backups made until now still need the passphrase they were made with.");
    lblWarning = new QLabel(warning, this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    lblWarning->setMinimumWidth(380);
    layout->addRow(lblWarning);
    edtPassphrase = hiddenEdit(QStringLiteral("edtPassphrase"), QStringLiteral("Passphrase"), this);
    layout->addRow(QStringLiteral("&Passphrase:"), edtPassphrase);
    edtAgain = hiddenEdit(QStringLiteral("edtAgain"), QStringLiteral("Passphrase again"), this);
    layout->addRow(QStringLiteral("&Again:"), edtAgain);
    lblProblem = problemLabel(this);
    layout->addRow(lblProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnPrint =
        buttons->addButton(QStringLiteral("P&rint a sheet for the safe..."), QDialogButtonBox::ActionRole);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    // Not auto-default, so the print button does not become the default when focused and Enter
    // keeps going to OK.
    btnPrint->setAutoDefault(false);
    connect(btnPrint, &QPushButton::clicked, this, &TPassphraseDialog::printSheet);
    // Accepted goes to the accept override below, which refuses a passphrase with a problem;
    // rejected goes straight to QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &TPassphraseDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
    edtPassphrase->setFocus();

    // The default printer choice shows the print dialog; tests may replace it, and a null one
    // prints nothing.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print the backup passphrase"));
        return dialog.exec() == QDialog::Accepted;
    };
}

QString TPassphraseDialog::passphrase() const
{
    return edtPassphrase->text();
}

QString TPassphraseDialog::problem() const
{
    // Length is checked before the two entries are compared, so a short passphrase reports its
    // length even when the entries also differ.
    if (const QString weak = vault::Passphrases::weakness(edtPassphrase->text()); !weak.isEmpty())
        return weak;
    if (edtPassphrase->text() != edtAgain->text())
        return QStringLiteral("The two passphrases differ.");
    return {};
}

void TPassphraseDialog::showProblem(const QString& problem)
{
    lblProblem->setText(problem);
    lblProblem->show();
    adjustSize(); // room for the line without squeezing the warning
    // The first entry is selected and focused so typing replaces it at once.
    edtPassphrase->selectAll();
    edtPassphrase->setFocus();
}

void TPassphraseDialog::accept()
{
    if (const QString why = problem(); !why.isEmpty()) {
        showProblem(why);
        return;
    }
    QDialog::accept();
}

void TPassphraseDialog::printSheet()
{
    // Only what will be set goes on the sheet.
    if (const QString why = problem(); !why.isEmpty()) {
        showProblem(why);
        return;
    }
    lblProblem->hide();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Ludora backup passphrase"));
    // A cancelled or missing printer choice ends quietly, with no problem shown.
    if (!choosePrinter || !choosePrinter(printer))
        return;
    QPainter painter;
    // begin fails when the printer cannot be opened; the user sees it in the problem label.
    if (!painter.begin(&printer)) {
        showProblem(QStringLiteral("The sheet could not be printed."));
        return;
    }
    // The viewport is the painter's full device area, here the printable page at the printer's
    // high resolution.
    paintSheet(painter, painter.viewport(), edtPassphrase->text(), QDate::currentDate());
    painter.end();
}

void TPassphraseDialog::paintSheet(QPainter& painter, const QRect& page, const QString& passphrase,
                                   const QDate& day)
{
    // All sizes are in hundredths of the page width: on a page 4800 pixels wide a unit is 48, the
    // margins 384 on each side and the text width 4032.
    const qreal unit = page.width() / 100.0;
    QRectF area(page.left() + 8 * unit, page.top() + 8 * unit, 84 * unit, page.height() - 16 * unit);
    const auto block = [&](const QString& text, qreal points, bool bold, const QString& family = QString()) {
        QFont font(family.isEmpty() ? QStringLiteral("Arial") : family);
        font.setPointSizeF(points);
        font.setBold(bold);
        painter.setFont(font);
        // The block is measured with the same flags it is drawn with, so the next block starts
        // just under its last wrapped line, 4 units lower.
        const QRectF used = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        area.setTop(used.bottom() + 4 * unit);
    };
    block(QStringLiteral("Ludora: the practice's backup passphrase"), 18, true);
    block(
        QStringLiteral("Every backup of Ludora is encrypted with this passphrase. No backup can be restored "
                       "without it: losing it loses the backups. Keep this sheet in the practice's safe."),
        11, false);
    // The passphrase goes in a monospaced family, bold, as a block of its own.
    block(passphrase, 16, true, QStringLiteral("Courier New"));
    // The day is written as two-digit day and month and four-digit year.
    block(
        QStringLiteral("Set on %1. To restore on a new computer: install Ludora, log in as an administrator, "
                       "choose Tools, Backup, Restore..., and type this passphrase when asked.")
            .arg(day.toString(QStringLiteral("dd/MM/yyyy"))),
        11, false);
}

TPassphrasePrompt::TPassphrasePrompt(const vault::Passphrases::Question& question, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassphrasePrompt"));
    setWindowTitle(QStringLiteral("Backup passphrase"));
    auto* layout = new QFormLayout(this);
    auto* text = new QLabel(question.text, this);
    text->setObjectName(QStringLiteral("lblQuestion"));
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    layout->addRow(text);
    edtPassphrase = hiddenEdit(QStringLiteral("edtPassphrase"), QStringLiteral("Passphrase"), this);
    layout->addRow(QStringLiteral("&Passphrase:"), edtPassphrase);
    chbxKeep = new QCheckBox(QStringLiteral("&Keep it in this computer's keyring for its backups"), this);
    chbxKeep->setObjectName(QStringLiteral("chbxKeep"));
    // Shown and ticked only when keeping is offered; otherwise hidden and unticked, so the answer
    // never asks to keep it.
    chbxKeep->setChecked(question.offerToKeep);
    chbxKeep->setVisible(question.offerToKeep);
    layout->addRow(chbxKeep);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
    edtPassphrase->setFocus();
}

std::optional<vault::Passphrases::Answer> TPassphrasePrompt::ask(const vault::Passphrases::Question& question)
{
    // Parented to the window that is active, if any, so it opens over it.
    TPassphrasePrompt dialog(question, QApplication::activeWindow());
    // An empty passphrase counts as a refusal, the same as Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.edtPassphrase->text().isEmpty())
        return std::nullopt;
    return vault::Passphrases::Answer{dialog.edtPassphrase->text(), dialog.chbxKeep->isChecked()};
}
