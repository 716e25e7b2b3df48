#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Where the backups made by themselves go: a local folder, a mounted network share or a USB stick, and
// whether one is made when the last person closes Ludora. Shows what became of the last ones.
class TBackupFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TBackupFolderDialog(QWidget* parent = nullptr);

    QLineEdit* edtFolder;
    QPushButton* btnBrowse;
    QCheckBox* chbxAtClose;
    QLabel* lblLast;
    QLabel* lblProblem;

public slots:
    void accept() override;

private:
    void browse();
};
