/*
 * A modal wait dialog tied to one fb::SlowCall. The call's finished signal accepts it, and any
 * rejection (Stop waiting, Esc or the close box) tells the call to stop waiting. waitFor shows the
 * dialog only while the call is unfinished and blocks in exec() until one of the two happens.
 */
#include "ui/serverwait.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

const QString TServerWait::kText =
    QStringLiteral("The database server has not answered for a few seconds. Ludora is waiting for it; your "
                   "typed changes are kept.");

TServerWait::TServerWait(fb::SlowCall& call, QWidget* parent) : QDialog(parent), m_call(call)
{
    setObjectName(QStringLiteral("frmServerWait"));
    setWindowTitle(QStringLiteral("Waiting for the database server"));
    // Application-modal, so no other window takes input while the request is pending.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(kText, this);
    text->setObjectName(QStringLiteral("lblServerWait"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0); // moving: the program is alive while the server is not
    busy->setTextVisible(false);
    busy->setAccessibleName(QStringLiteral("Waiting"));
    layout->addWidget(busy);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* stop = buttons->addButton(QStringLiteral("&Stop waiting"), QDialogButtonBox::RejectRole);
    stop->setObjectName(QStringLiteral("btnStopWaiting"));
    stop->setToolTip(QStringLiteral("Give the request up: it is tried again once the server answers"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Tied to rejected rather than to the button, so Esc and the close box also stop waiting.
    connect(this, &QDialog::rejected, this, [this] { m_call.stopWaiting(); });
    connect(&call, &fb::SlowCall::finished, this, &QDialog::accept);
    setMinimumWidth(360);
}

void TServerWait::waitFor(fb::SlowCall& call, QWidget* parent)
{
    // When the call has already finished there is nothing to wait for, and the dialog is not
    // shown.
    if (call.isFinished())
        return;
    TServerWait dialog(call, parent);
    dialog.exec();
}
