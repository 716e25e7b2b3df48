#include "maintenance/gbakprogress.h"

#include "maintenance/gbakjob.h"

TGbakProgress::TGbakProgress(maint::GbakJob& job, const QString& title, QWidget* parent)
    : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("gbakProgress"));
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(360);
    setCancelButtonText(QStringLiteral("Cancel"));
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
    connect(this, &QProgressDialog::canceled, &job, &maint::GbakJob::cancel);
    show();
}
