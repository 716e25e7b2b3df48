#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
namespace maint {
class GbakJob;
}

// The progress of a backup or restore while the tool runs: the stage in the user's words ("Checking the
// backup: table 3 of 13"), a bar, the tool's own last line as a small detail, and Cancel, which stops
// the tool while stopping is safe. Centred on the window it belongs to and modal over the whole
// program, so nothing is edited meanwhile, while the windows keep repainting.
class TGbakProgress : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    TGbakProgress(maint::GbakJob& job, const QString& title, QWidget* parent);

    QLabel* lblStage;
    QProgressBar* barProgress;
    QLabel* lblDetail;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showStep(int done, const QString& detail);

    QString m_stage;
    int m_steps = 0;
};
