/*
 * Lets the user pick where automatic backups go and whether one is made at close. The constructor
 * reads the current choices from maint::BackupSettings into the form and adds a hidden problem
 * label. browse only changes the folder text. accept checks that text: when the folder will not
 * do, it shows the problem and keeps the dialog open; otherwise it saves both settings and closes.
 */
#include "vault/backupfolderdialog.h"

#include "maintenance/backupsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TBackupFolderDialog::TBackupFolderDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackupFolder"));
    setWindowTitle(QStringLiteral("Backup folder"));
    const maint::BackupSettings settings;
    auto* layout = new QFormLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Ludora makes an encrypted backup into this folder and verifies it when the last "
                       "person closes it, and keeps the last 7 daily and 4 weekly backups there. A USB stick "
                       "or a network share keeps them apart from this computer."),
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(420);
    layout->addRow(text);
    // The folder is shown with the platform's separators; accept turns them back before the folder
    // is checked and saved.
    edtFolder = new QLineEdit(QDir::toNativeSeparators(settings.backupFolder()), this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    edtFolder->setAccessibleName(QStringLiteral("Backup folder"));
    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Keeps Enter in the folder field from pressing Browse, so it goes to the OK button of the
    // button box.
    btnBrowse->setAutoDefault(false);
    connect(btnBrowse, &QPushButton::clicked, this, &TBackupFolderDialog::browse);
    auto* row = new QHBoxLayout;
    row->addWidget(edtFolder, 1);
    row->addWidget(btnBrowse);
    auto* label = new QLabel(QStringLiteral("&Folder:"), this);
    label->setBuddy(edtFolder);
    layout->addRow(label, row);
    chbxAtClose = new QCheckBox(QStringLiteral("&Make a backup when the last person closes Ludora"), this);
    chbxAtClose->setObjectName(QStringLiteral("chbxAtClose"));
    chbxAtClose->setChecked(settings.backupAtClose());
    layout->addRow(chbxAtClose);
    QString last = settings.lastVerifiedWords(QDateTime::currentDateTime());
    const maint::BackupSettings::Failure failure = settings.lastFailure();
    // The failure's time is invalid when no failure is recorded, and then only the last verified
    // backup is described.
    if (failure.at.isValid())
        last += QStringLiteral("\nThe backup of %1 could not be made: %2")
                    .arg(failure.at.toString(QStringLiteral("dd/MM/yyyy hh:mm")), failure.reason);
    lblLast = new QLabel(last, this);
    lblLast->setObjectName(QStringLiteral("lblLast"));
    lblLast->setWordWrap(true);
    layout->addRow(lblLast);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    lblProblem->setWordWrap(true);
    // Stays hidden until accept turns a folder down.
    lblProblem->hide();
    layout->addRow(lblProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBackupFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

void TBackupFolderDialog::browse()
{
    // Starts from the folder typed so far; a cancelled chooser returns an empty string, which
    // leaves the field as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Backup folder"),
                                                             QDir::fromNativeSeparators(edtFolder->text()));
    if (!chosen.isEmpty())
        edtFolder->setText(QDir::toNativeSeparators(chosen));
}

void TBackupFolderDialog::accept()
{
    // An empty folder passes the check below and is saved as it is.
    const QString folder = QDir::fromNativeSeparators(edtFolder->text().trimmed());
    // The user's own data folder is made when it is first used; any other must be there now.
    if (!folder.isEmpty() && folder != maint::BackupSettings::defaultBackupFolder() &&
        !(QFileInfo(folder).isDir() && QFileInfo(folder).isAbsolute())) {
        lblProblem->setText(QStringLiteral("%1 is not a folder of this computer. Plug the stick in or mount "
                                           "the share first.")
                                .arg(edtFolder->text()));
        lblProblem->show();
        // Grows the dialog to fit the problem text that was just shown.
        adjustSize();
        edtFolder->setFocus();
        return;
    }
    // Settings are written only once the folder has passed, and the dialog closes after both are
    // saved.
    maint::BackupSettings settings;
    settings.setBackupFolder(folder);
    settings.setBackupAtClose(chbxAtClose->isChecked());
    QDialog::accept();
}
