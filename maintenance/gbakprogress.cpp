/*
 * Shows a GbakJob's progress. Each stage signal resets the bar to that stage's table count, each
 * step signal moves the bar and shows the tool's line, and cancelAllowed enables or disables
 * Cancel. Escape and the window's close request both go through the Cancel button, so while it is
 * disabled they do nothing.
 */
#include "maintenance/gbakprogress.h"

#include "maintenance/gbakjob.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TGbakProgress::TGbakProgress(maint::GbakJob& job, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("gbakProgress"));
    setWindowTitle(title);
    // Application-modal, so no other window in the program takes input while the tool runs.
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(kWidth);

    lblStage = new QLabel(title + QStringLiteral("…"), this);
    lblStage->setObjectName(QStringLiteral("lblStage"));
    lblStage->setWordWrap(true);
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    // A 0..0 range makes the bar a busy indicator until the first stage gives it a count.
    barProgress->setRange(0, 0);
    barProgress->setTextVisible(false);
    lblDetail = new QLabel(this);
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    QFont small = lblDetail->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblDetail->setFont(small);
    QPalette grey = lblDetail->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    lblDetail->setPalette(grey);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(lblStage);
    layout->addWidget(barProgress);
    layout->addWidget(lblDetail);
    layout->addLayout(buttons);

    connect(&job, &maint::GbakJob::stage, this, [this](const QString& text, int steps) {
        m_stage = text;
        m_steps = steps;
        barProgress->setRange(0, steps);
        barProgress->setValue(0);
        lblStage->setText(text + QStringLiteral("…"));
        lblDetail->clear();
    });
    connect(&job, &maint::GbakJob::step, this, &TGbakProgress::showStep);
    connect(&job, &maint::GbakJob::cancelAllowed, btnCancel, &QPushButton::setEnabled);
    connect(btnCancel, &QPushButton::clicked, &job, &maint::GbakJob::cancel);
    show();
}

void TGbakProgress::showStep(int done, const QString& detail)
{
    // The tool may print more matching lines than there are tables; for example, 15 lines with 13
    // tables still shows 13 of 13.
    const int shown = qMin(done, m_steps);
    barProgress->setValue(shown);
    // Before the first table the label keeps the stage's plain text.
    if (shown > 0)
        lblStage->setText(QStringLiteral("%1: table %2 of %3").arg(m_stage).arg(shown).arg(m_steps));
    // The tool's own words, cut to the dialog's width: a detail for whoever wants it.
    const QString line = detail.simplified();
    // 32 is the left and right layout margins (16 + 16), so the text fits inside the content
    // width.
    lblDetail->setText(lblDetail->fontMetrics().elidedText(line, Qt::ElideRight, kWidth - 32));
    lblDetail->setToolTip(line);
}

void TGbakProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Over the middle of the window it belongs to (or of the screen), whatever the window manager does.
    adjustSize();
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame = frameGeometry();
    if (over && over->isVisible())
        frame.moveCenter(over->frameGeometry().center());
    else if (const QScreen* s = screen())
        frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}

// While the data are being replaced nothing may stop the job, nor may the dialog go and let the
// windows be used.
void TGbakProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape normally rejects a QDialog and would close it mid-job; here it only clicks Cancel,
    // when Cancel is enabled.
    if (event->key() == Qt::Key_Escape) {
        if (btnCancel->isEnabled())
            btnCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TGbakProgress::closeEvent(QCloseEvent* event)
{
    // Closing is always refused; when allowed, the close request is turned into a cancel of the
    // job.
    event->ignore();
    if (btnCancel->isEnabled())
        btnCancel->click();
}
