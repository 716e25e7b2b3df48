#include "maintenance/backupcommands.h"

#include "data/dmodule.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbakprogress.h"
#include "maintenance/restorejob.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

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
    findTool = [] { return maint::findGbak(QCoreApplication::applicationDirPath()); };
}

QString TBackupCommands::tool() const
{
    const QString found = findTool ? findTool() : QString();
    if (found.isEmpty())
        throw ds::Error(maint::kGbakNotFound);
    return found;
}

void TBackupCommands::Salvar1Click()
{
    dbw::guarded(m_window, [this] {
        QString file = prompts::handler().saveFileName(m_window, QStringLiteral("Backup"),
                                                       QStringLiteral("ludora.bak"), kSaveFilter);
        if (file.isEmpty())
            return;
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
            TGbakProgress progress(job, QStringLiteral("Backup"), m_window);
            outcome = job.run(file);
        } catch (const maint::Cancelled& stopped) {
            prompts::message(m_window, stopped.message());
            return;
        }
        if (outcome.verified) {
            m_settings.setLastVerified(m_dm.today(), fingerprint);
            emit statusChanged(statusText());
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
        if (!QFileInfo::exists(file) && QFileInfo::exists(withDefaultSuffix(file)))
            file = withDefaultSuffix(file);
        const QString gbak = tool();
        const QFileInfo info(file);
        if (!info.isFile())
            throw ds::Error(QStringLiteral("The file %1 does not exist.").arg(file));
        if (!prompts::yesNo(m_window, QStringLiteral("Replace all current data with the backup of %1?")
                                          .arg(info.lastModified().toString(kDateFormat))))
            return;
        // Rows being edited are settled as closing the window settles them: saved, or dropped only
        // when the user says so.
        const auto discard = [this](const QString& reason) {
            return prompts::yesNo(
                m_window,
                QStringLiteral("This record cannot be saved:\n%1\n\nDiscard it and restore the backup?")
                    .arg(reason));
        };
        if (!m_dm.SettlePending(discard).isEmpty())
            return;

        maint::RestoreJob job(m_dm, gbak);
        emit jobStarting(&job);
        maint::RestoreOutcome outcome;
        try {
            BusyCursor busy;
            TGbakProgress progress(job, QStringLiteral("Restore"), m_window);
            outcome = job.run(file);
        } catch (const maint::Cancelled& stopped) {
            prompts::message(m_window, stopped.message());
            return;
        }
        QString text = QStringLiteral("The backup of %1 was restored: %2 patients, %3 sessions.")
                           .arg(info.lastModified().toString(kDateFormat))
                           .arg(outcome.patients())
                           .arg(outcome.sessions());
        if (!outcome.safetyCopy.isEmpty())
            text +=
                QStringLiteral("\n\nThe data as they were before are kept in %1.").arg(outcome.safetyCopy);
        prompts::message(m_window, text);
    });
}

void TBackupCommands::offerBackupIfDue()
{
    if (!m_dm.Connected() || m_settings.offerAfterDays() == 0)
        return;
    Tdm::DataState data;
    try {
        data = m_dm.ReadDataState();
    } catch (const std::exception&) {
        return; // nothing the user asked for failed: the offer waits for the next start
    }
    const QDate today = m_dm.today();
    if (!m_settings.backupDue(today, data.patients, data.fingerprint))
        return;
    const QDate last = m_settings.lastVerified();
    const QString question =
        last.isValid() ? QStringLiteral("The last verified backup was made on %1. Make a backup now?")
                             .arg(last.toString(kDateFormat))
                       : QStringLiteral("No verified backup has been made yet. Make a backup now?");
    if (prompts::yesNo(m_window, question, true))
        Salvar1Click();
    else
        m_settings.setDeclinedOn(today);
}
