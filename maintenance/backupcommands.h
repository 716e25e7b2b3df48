#pragma once

#include "maintenance/backupsettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class Tdm;
namespace maint {
class GbakJob;
}

// The Backup sub-menu of the Tools menu: "Save..." writes a verified backup of the data to a file the
// user chooses, "Restore..." replaces the data with a backup. Both run the server's gbak with a
// progress window; every question and message goes through the prompt handler. The start-up offers a
// backup when the last verified one is too old.
class TBackupCommands : public QObject
{
    Q_OBJECT

public:
    TBackupCommands(Tdm& dm, QWidget* window);

    QAction* Salvar1;    // "Save..."
    QAction* Restaurar1; // "Restore..."

    void Salvar1Click();
    void Restaurar1Click();
    // At start: when the last verified backup is older than the settings allow, offers to make one.
    void offerBackupIfDue();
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
