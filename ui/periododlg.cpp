/*
 * A fixed-layout dialog that asks for a start and an end date, plus SelectPeriod, which fills it
 * from a TPeriodo, runs it and copies the dates back only on OK. OK, Enter and the close box each
 * go first through TDateEntryEdit::AcceptFocusedBox, so a half-typed date is taken. They then go
 * through FormCloseQuery, which checks both dates and refuses through refuse(). Cancel and Esc set
 * m_checkOff, which makes every later close check pass.
 */
#include "ui/periododlg.h"

#include "lib/interaction/prompts.h"
#include "ui/dateentryedit.h"
#include "ui/dialogcontrols.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

bool yearInRange(const TDateEntryEdit* box)
{
    return box->Year() >= 1900 && box->Year() <= 2100;
}

TDateEntryEdit* makeDateBox(const QString& name, const QString& caption, int left, QWidget* parent)
{
    auto* box = new TDateEntryEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setGeometry(left, 83, 80, 21);
    return box;
}

QLabel* makeCaption(const QString& name, const QString& caption, int left, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(left, 64);
    label->adjustSize();
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfrmPeriodo::TfrmPeriodo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPeriodo"));
    setWindowTitle(QStringLiteral("Period Select"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(291, 172);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 33, 33);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Select the desired period:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(64, 16, 209, 33);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    dtInicio = makeDateBox(QStringLiteral("dtInicio"), QStringLiteral("Initial:"), 64, this);
    dtFim = makeDateBox(QStringLiteral("dtFim"), QStringLiteral("Final:"), 160, this);
    Label2 = makeCaption(QStringLiteral("Label2"), QStringLiteral("Initial:"), 64, dtInicio, this);
    Label3 = makeCaption(QStringLiteral("Label3"), QStringLiteral("Final:"), 160, dtFim, this);

    btnOK = makeButton(QStringLiteral("btnOK"), QStringLiteral("OK"), QRect(64, 128, 75, 25), this);
    // As the default button, OK is what Enter presses, so Enter runs accept() and its checks.
    btnOK->setDefault(true);
    btnCancel =
        makeButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(160, 128, 75, 25), this);

    QWidget::setTabOrder(dtInicio, dtFim);
    QWidget::setTabOrder(dtFim, btnOK);
    QWidget::setTabOrder(btnOK, btnCancel);
    dtInicio->setFocus();

    connect(btnOK, &QPushButton::clicked, this, &TfrmPeriodo::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPeriodo::btnCancelClick);
}

bool TfrmPeriodo::refuse(TDateEntryEdit* box, const QString& message)
{
    // The box is focused before the message so that it is the current control while the message is
    // up.
    box->setFocus();
    prompts::error(this, message);
    // Back in the box with its text selected: what is typed next replaces it from the first place.
    box->setFocus();
    box->selectAll();
    return false;
}

bool TfrmPeriodo::FormCloseQuery()
{
    // After Cancel or Esc no check applies, so the dialog closes whatever the dates are.
    if (m_checkOff)
        return true;
    // With both dates empty the refusal is silent: no message and no change of focus, so the
    // dialog simply stays open.
    if (dtInicio->Value() == ds::kNoDate && dtFim->Value() == ds::kNoDate)
        return false;
    if (!yearInRange(dtInicio))
        return refuse(dtInicio, QStringLiteral("Invalid date"));
    if (!yearInRange(dtFim))
        return refuse(dtFim, QStringLiteral("Invalid date"));
    // Equal dates pass, so a one-day period is accepted. Only a start after the end refuses, with
    // the focus put on the start box.
    if (dtInicio->Value() > dtFim->Value())
        return refuse(dtInicio, QStringLiteral("The initial date can not exceed the final date."));
    return true;
}

void TfrmPeriodo::accept()
{
    // The focused box takes its typed text first, as leaving it would; an impossible date keeps the
    // dialog open with the focus there.
    if (!TDateEntryEdit::AcceptFocusedBox(this))
        return;
    // The typed text must be taken before FormCloseQuery reads Value(), or the check would see the
    // dates as they were before the typing.
    if (!FormCloseQuery())
        return;
    QDialog::accept();
}

void TfrmPeriodo::btnCancelClick()
{
    m_checkOff = true;
    reject();
}

void TfrmPeriodo::reject()
{
    // Cancel and Esc close whatever the boxes hold.
    m_checkOff = true;
    QDialog::reject();
}

void TfrmPeriodo::closeEvent(QCloseEvent* event)
{
    // The close box closes only what OK would close, and then as Cancel.
    if (!m_checkOff && (!TDateEntryEdit::AcceptFocusedBox(this) || !FormCloseQuery())) {
        // Ignoring the event keeps the window open. The failing step has already placed the focus
        // and, unless both dates are empty, said why.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmPeriodo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

bool SelectPeriod(TPeriodo& period, const QString& prompt)
{
    TfrmPeriodo dialog;
    dialog.dtInicio->SetValue(period.Inicio);
    dialog.dtFim->SetValue(period.Fim);
    if (!prompt.isEmpty())
        dialog.Label1->setText(prompt);
    // Cancel, Esc and even the close box with valid dates (it closes as Cancel) return false here,
    // before `period` is touched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copied only after OK, once FormCloseQuery has let both dates through.
    period.Inicio = dialog.dtInicio->Value();
    period.Fim = dialog.dtFim->Value();
    return true;
}
