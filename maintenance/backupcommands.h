#pragma once

#include "maintenance/backupsettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QWidget;
class Tdm;
namespace maint {
class GbakJob;
}
namespace vault {
class BackupKey;
}

// The Backup sub-menu of the Tools menu: "Save..." writes a verified, encrypted backup of the data to a
// file the user chooses, "Restore..." replaces the data with a backup, "Passphrase..." sets the
// practice's backup passphrase and "Backup folder..." where the backups made by themselves go. Backup
// and restore run the server's gbak with a progress window; every question and message goes through
// the prompt handler. When the last person closes the program, an administrator's close makes the
// day's backup into the backup folder; the start-up tells one that failed and offers a backup when the
// last verified one is too old.
class TBackupCommands : public QObject
{
    Q_OBJECT

public:
    TBackupCommands(Tdm& dm, QWidget* window);

    QAction* Salvar1;       // "Save..."
    QAction* Restaurar1;    // "Restore..."
    QAction* Passphrase1;   // "Passphrase..."
    QAction* BackupFolder1; // "Backup folder..."

    void Salvar1Click();
    void Restaurar1Click();
    void Passphrase1Click();
    void BackupFolder1Click();
    // At start: tells a backup made by itself that failed, with the reason and the age of the last
    // verified one; when the last verified backup is older than the settings allow, offers to make one.
    void offerBackupIfDue();
    // At an attended close, before the data module lets go: when the account is an administrator's,
    // nobody else is attached, the data changed since the last verified backup and the settings want
    // it, makes the day's backup into the backup folder with a progress window. Its outcome is
    // recorded for the next start; nothing is asked or shown after it.
    void BackupAtClose();
    // At start, before anything opens the data: finishes a restore that a close or a kill interrupted
    // (the data are found whole, or put back as they were) and tells the user. False when the data could
    // not be made whole: the user was told what to do, and the program must not open them.
    static bool FinishInterruptedRestore(Tdm& dm, QWidget* window, const QString& gbak);

    // Whether the tool runs for a backup or a restore now.
    bool jobRunning() const { return !m_job.isNull(); }
    // The program closes with nobody to ask: a job that may stop now stops, and one that replaces the
    // data runs to its end or puts them back. Nothing is asked or shown after it; `idle` says when no
    // job runs any more.
    void closeSoon();
    bool closing() const { return m_closing; }
    QString statusText() const { return m_settings.statusText(); }

    // Where gbak is; the program's folder, else the server's installation. Tests put another tool here.
    std::function<QString()> findTool;
    // The dialog that sets the passphrase; empty when cancelled. Tests answer it.
    std::function<QString(bool changing)> askNewPassphrase;

    static const QString kSaveFilter;
    static const QString kOpenFilter;

signals:
    void statusChanged(const QString& text);
    // A job is about to run (tests watch the tool through it).
    void jobStarting(maint::GbakJob* job);
    // The job that ran has ended, however it ended.
    void idle();

private:
    QString tool() const;
    // The practice's key for a new backup: the one this computer keeps, else set now (after a question);
    // null when the user declines.
    std::shared_ptr<vault::BackupKey> keyForBackup(const QString& why);
    // Runs one step of a job with its progress window, the job known as running meanwhile.
    template <typename Step> auto runJob(maint::GbakJob& job, const QString& title, Step step);
    // What went wrong in a job that ran while the program closed: nobody is there to be told.
    static void logWhileClosing(const std::exception& e);

    Tdm& m_dm;
    QWidget* m_window;
    maint::BackupSettings m_settings;
    QPointer<maint::GbakJob> m_job;
    bool m_closing = false;
};
