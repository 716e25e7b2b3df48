#include "maintenance/gbakprogress.h"

#include "maintenance/gbakjob.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

TGbakProgress::TGbakProgress(maint::GbakJob& job, const QString& title, QWidget* parent)
    : QProgressDialog(parent), m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("gbakProgress"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(360);
    setCancelButton(m_cancel);
    setLabelText(title);
    connect(&job, &maint::GbakJob::stage, this, [this](const QString& text, int steps) {
        m_stage = text;
        setRange(0, steps);
        setValue(0);
        setLabelText(text + QStringLiteral("..."));
    });
    connect(&job, &maint::GbakJob::step, this, [this](int done, const QString& detail) {
        setValue(qMin(done, maximum()));
        setLabelText(m_stage + QStringLiteral("...\n") + detail);
    });
    connect(&job, &maint::GbakJob::cancelAllowed, m_cancel, &QPushButton::setEnabled);
    connect(this, &QProgressDialog::canceled, &job, &maint::GbakJob::cancel);
    show();
}

// While the data are being replaced nothing may stop the job, nor may the dialog go and let the
// windows be used.
void TGbakProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_cancel->isEnabled()) {
        event->accept();
        return;
    }
    QProgressDialog::keyPressEvent(event);
}

void TGbakProgress::closeEvent(QCloseEvent* event)
{
    if (!m_cancel->isEnabled()) {
        event->ignore();
        return;
    }
    QProgressDialog::closeEvent(event);
}
