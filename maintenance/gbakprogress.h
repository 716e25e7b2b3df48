#pragma once

#include <QProgressDialog>

namespace maint {
class GbakJob;
}

// The progress of a backup or restore while the tool runs: the stage, the table being written or read,
// and Cancel, which stops the tool. Modal over the whole program, so nothing is edited meanwhile, while
// the windows keep repainting.
class TGbakProgress : public QProgressDialog
{
    Q_OBJECT

public:
    TGbakProgress(maint::GbakJob& job, const QString& title, QWidget* parent);

private:
    QString m_stage;
};
