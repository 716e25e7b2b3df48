/*
 * Provides the Save and Restore menu actions for backups made with the gbak tool, the startup
 * check for an interrupted restore, and the offer of a backup when one is due. Each command runs
 * its job through runJob, which records it in m_job and shows a TGbakProgress while the step runs,
 * so that closeSoon can cancel it and idle is emitted once a job ends while closing. Once closing
 * has begun, cancellations are not shown and other errors are logged rather than raised. A
 * verified backup records the date and the data fingerprint in m_settings, which later decides
 * whether a backup is due.
 */
#include "maintenance/backupcommands.h"

#include "data/dmodule.h"
#include "lib/dataset/dberror.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbakprogress.h"
#include "maintenance/restorejob.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// The busy cursor while the data are replaced; the normal one again however it ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString withDefaultSuffix(const QString& file)
{
    // Adds .bak only when the name has no suffix at all: "data" becomes "data.bak", while
    // "data.old" stays.
    return QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".bak") : file;
}

} // namespace

const QString TBackupCommands::kSaveFilter = QStringLiteral("Backup Files (*.bak);;All Files (*)");
const QString TBackupCommands::kOpenFilter = QStringLiteral("Backup files (*.bak);;All files (*)");

TBackupCommands::TBackupCommands(Tdm& dm, QWidget* window) : QObject(window), m_dm(dm), m_window(window)
{
    Salvar1 = new QAction(QStringLiteral("Save..."), this);
    Salvar1->setObjectName(QStringLiteral("Salvar1"));
    Restaurar1 = new QAction(QStringLiteral("Restore..."), this);
    Restaurar1->setObjectName(QStringLiteral("Restaurar1"));
    connect(Salvar1, &QAction::triggered, this, &TBackupCommands::Salvar1Click);
    connect(Restaurar1, &QAction::triggered, this, &TBackupCommands::Restaurar1Click);
    // tool() calls findTool each time a command needs gbak, so whatever it holds at that moment is
    // used.
    findTool = [] { return maint::findGbak(QCoreApplication::applicationDirPath()); };
}

QString TBackupCommands::tool() const
{
    const QString found = findTool ? findTool() : QString();
    // A missing finder or an empty result throws, ending the command before any job starts.
    if (found.isEmpty())
        throw ds::Error(maint::kGbakNotFound);
    return found;
}

template <typename Step> auto TBackupCommands::runJob(maint::GbakJob& job, const QString& title, Step step)
{
    // m_job is set for the length of the step so closeSoon can cancel it; the guard clears it and,
    // if closing was asked meanwhile, emits idle even when the step throws.
    m_job = &job;
    const auto ended = qScopeGuard([this] {
        m_job = nullptr;
        if (m_closing)
            emit idle();
    });
    // The progress window lives only while the step runs.
    TGbakProgress progress(job, title, m_window);
    return step();
}

void TBackupCommands::closeSoon()
{
    m_closing = true;
    if (m_job)
        m_job->cancel(); // ignored while the data are being replaced: that runs to its end
}

void TBackupCommands::logWhileClosing(const std::exception& e)
{
    // Errors that end a job while the window is closing go to the log instead of a message box.
    const ds::UserMessage message = ds::userMessage(e);
    qWarning("ludora: %s %s", qPrintable(message.text), qPrintable(message.detail));
}

void TBackupCommands::Salvar1Click()
{
    dbw::guarded(m_window, [this] {
        QString file = prompts::handler().saveFileName(m_window, QStringLiteral("Backup"),
                                                       QStringLiteral("ludora.bak"), kSaveFilter);
        if (file.isEmpty())
            return;
        // The suffix is added before the existence check, so the overwrite question concerns the
        // file that will actually be written.
        file = withDefaultSuffix(file);
        const QString gbak = tool();
        if (QFileInfo::exists(file) &&
            !prompts::yesNo(m_window, QStringLiteral("The file exists. Override?")))
            return;

        // The data as the backup will hold them; a change made while it is written counts as after it.
        const QString fingerprint = m_dm.ReadDataState().fingerprint;
        maint::BackupJob job(m_dm, gbak);
        emit jobStarting(&job);
        maint::BackupOutcome outcome;
        try {
            outcome = runJob(job, QStringLiteral("Backup"), [&] { return job.run(file); });
        } catch (const maint::Cancelled& stopped) {
            // Once closing has begun no message box is shown: a cancellation is dropped and any
            // other error is only logged; otherwise that error is rethrown to the guarded wrapper.
            if (!m_closing)
                prompts::message(m_window, stopped.message());
            return;
        } catch (const std::exception& e) {
            if (!m_closing)
                throw;
            logWhileClosing(e);
            return;
        }
        // The verified date is recorded even while closing, so a finished backup still counts;
        // only the messages are skipped.
        if (outcome.verified) {
            m_settings.setLastVerified(m_dm.today(), fingerprint);
            emit statusChanged(statusText());
        }
        if (m_closing)
            return;
        if (outcome.verified) {
            prompts::message(m_window,
                             QStringLiteral("File created\n\nBackup verified: %1 patients, %2 sessions")
                                 .arg(outcome.patients())
                                 .arg(outcome.sessions()));
        } else {
            prompts::message(m_window,
                             QStringLiteral("File created\n\nThe backup could not be verified:\n%1")
                                 .arg(outcome.differences.join(QLatin1Char('\n'))),
                             prompts::Icon::Warning);
        }
    });
}

void TBackupCommands::Restaurar1Click()
{
    dbw::guarded(m_window, [this] {
        QString file =
            prompts::handler().openFileName(m_window, QStringLiteral("Restore"), QString(), kOpenFilter);
        if (file.isEmpty())
            return;
        // A name given without .bak is accepted when only the suffixed file exists.
        if (!QFileInfo::exists(file) && QFileInfo::exists(withDefaultSuffix(file)))
            file = withDefaultSuffix(file);
        const QString gbak = tool();
        // Directories and missing files are refused before any job starts.
        if (!QFileInfo(file).isFile())
            throw ds::Error(QStringLiteral("The file %1 does not exist.").arg(file));

        maint::RestoreJob job(m_dm, gbak);
        emit jobStarting(&job);
        try {
            // The file is looked at first: only a backup proven whole is offered in place of the data,
            // with the day it was made.
            const maint::ProvenBackup proven =
                runJob(job, QStringLiteral("Restore"), [&] { return job.prove(file); });
            // Each stage checks m_closing, so a close asked for during a step stops before the
            // next question or step.
            if (m_closing)
                return;
            // When the backup carries no date of its own, the file's modification time is shown
            // instead.
            const QDateTime made = proven.made.isValid() ? proven.made : QFileInfo(file).lastModified();
            if (!prompts::yesNo(m_window, QStringLiteral("Replace all current data with the backup of %1?")
                                              .arg(made.toString(kDateFormat))))
                return;
            // Rows being edited are settled as closing the window settles them: saved, or dropped only
            // when the user says so.
            const auto discard = [this](const QString& reason) {
                return prompts::yesNo(
                    m_window,
                    QStringLiteral("This record cannot be saved:\n%1\n\nDiscard it and restore the backup?")
                        .arg(reason));
            };
            // Any non-empty result from SettlePending stops the restore before the data are
            // replaced, and so does a close asked for during the questions.
            if (!m_dm.SettlePending(discard).isEmpty() || m_closing)
                return;

            maint::RestoreOutcome outcome;
            {
                // The busy cursor covers only the replacement and is restored when the block ends,
                // before the result message.
                BusyCursor busy;
                outcome = runJob(job, QStringLiteral("Restore"), [&] { return job.replace(proven); });
            }
            if (m_closing)
                return;
            QString text = QStringLiteral("The backup of %1 was restored: %2 patients, %3 sessions.")
                               .arg(made.toString(kDateFormat))
                               .arg(outcome.patients())
                               .arg(outcome.sessions());
            // The line about the earlier data appears only when the job reports a path for the
            // safety copy.
            if (!outcome.safetyCopy.isEmpty())
                text += QStringLiteral("\n\nThe data as they were before are kept in %1.")
                            .arg(outcome.safetyCopy);
            prompts::message(m_window, text);
        } catch (const maint::Cancelled& stopped) {
            if (!m_closing)
                prompts::message(m_window, stopped.message());
        } catch (const std::exception& e) {
            if (!m_closing)
                throw;
            logWhileClosing(e);
        }
    });
}

bool TBackupCommands::FinishInterruptedRestore(Tdm& dm, QWidget* window, const QString& gbak)
{
    // With no restore marker for this database there is nothing to finish, and startup continues.
    if (!maint::RestoreJob::markerFor(dm).exists())
        return true;
    try {
        if (gbak.isEmpty())
            throw ds::Error(QStringLiteral("A restore of the data was interrupted, and gbak, which puts the "
                                           "data right, cannot be found. Install the Firebird server's "
                                           "tools (package firebird3.0-utils) and start Ludora again."));
        maint::RestoreJob job(dm, gbak);
        maint::InterruptedRestore found;
        {
            BusyCursor busy;
            TGbakProgress progress(job, QStringLiteral("Restore"), window);
            found = job.finishInterrupted();
        }
        const QString when = found.marker.started.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        // Falls back to the backup file's name when the marker holds no date for the backup.
        const QString made = found.marker.backupMade.isValid() ? found.marker.backupMade.toString(kDateFormat)
                                                               : QFileInfo(found.marker.backup).fileName();
        QString text;
        if (found.end == maint::InterruptedRestore::End::Completed)
            text = QStringLiteral("Ludora was closed on %1 while it restored the backup of %2. The restore "
                                  "had completed: %3 patients, %4 sessions.")
                       .arg(when, made)
                       .arg(found.patients())
                       .arg(found.sessions());
        else
            text = QStringLiteral("Ludora was closed on %1 while it restored the backup of %2, before the "
                                  "restore was complete. The data as they were before it were put back: "
                                  "%3 patients, %4 sessions. Restore the backup again if it is still "
                                  "wanted.")
                       .arg(when, made)
                       .arg(found.patients())
                       .arg(found.sessions());
        prompts::message(window, text);
        return true;
    } catch (const ds::Abort&) {
        prompts::message(window,
                         QStringLiteral("A restore of the data was interrupted. Ludora needs the database "
                                        "login to put the data right, and opens them only then: start it "
                                        "again and log in."),
                         prompts::Icon::Warning);
        return false;
    } catch (const std::exception& e) {
        const ds::UserMessage message = ds::userMessage(e);
        prompts::error(window, message.text, message.detail);
        return false;
    }
}

void TBackupCommands::offerBackupIfDue()
{
    // Backups are an administrator's: nobody else is asked to make one.
    if (!m_dm.Connected() || !m_dm.session().administrator() || m_settings.offerAfterDays() == 0)
        return;
    Tdm::DataState data;
    try {
        data = m_dm.ReadDataState();
    } catch (const std::exception&) {
        return; // nothing the user asked for failed: the offer waits for the next start
    }
    const QDate today = m_dm.today();
    // Whether a backup is due is left to m_settings, given today, the patient count and the data
    // fingerprint.
    if (!m_settings.backupDue(today, data.patients, data.fingerprint))
        return;
    const QDate last = m_settings.lastVerified();
    const QString question =
        last.isValid() ? QStringLiteral("The last verified backup was made on %1. Make a backup now?")
                             .arg(last.toString(kDateFormat))
                       : QStringLiteral("No verified backup has been made yet. Make a backup now?");
    // A yes runs the same path as the Save menu action; a no records today as the day the offer
    // was declined.
    if (prompts::yesNo(m_window, question, true))
        Salvar1Click();
    else
        m_settings.setDeclinedOn(today);
}
