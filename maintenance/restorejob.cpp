#include "maintenance/restorejob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace maint {

namespace {

const QString kLeftAsTheyWere = QStringLiteral(" The current data were left as they were.");
const QString kSafetyCopyName = QStringLiteral("ludora-before-restore.bak");
const QString kOpenElsewhere =
    QStringLiteral("The data are open elsewhere (Ludora on another workstation, or "
                   "another program). Close them there and restore again.");

QString safetyFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString RestoreJob::safetyCopyPath()
{
    return QDir(safetyFolder()).absoluteFilePath(kSafetyCopyName);
}

RestoreOutcome RestoreJob::run(const QString& chosen)
{
    // An absolute path: the tool can never take it for one of its switches.
    const QString backup = QFileInfo(chosen).absoluteFilePath();
    if (!QFileInfo(backup).isFile())
        throw ds::Error(QStringLiteral("The file %1 does not exist.").arg(backup) + kLeftAsTheyWere);

    RestoreOutcome outcome;
    outcome.counts = prove(backup);
    refuseWhileOthersAttached();
    const QString safety = keepCurrentData();

    // From here on the data change: the job runs to its end, or puts the data back.
    allowCancel(false);
    m_dm.Disconnect();
    try {
        refuseWhileOthersAttached();
    } catch (...) {
        QFile::remove(safety);
        reconnectQuietly();
        throw;
    }
    const GbakResult replaced =
        runStage(QStringLiteral("Restoring the backup"), replaceArguments(user(), backup, liveDatabase()),
                 QStringLiteral("restoring data for table"));
    if (!replaced.succeeded() && replaced.output.contains(QLatin1String("could not drop database"))) {
        // Someone attached in the meantime: the server refused to touch the data at all.
        QFile::remove(safety);
        reconnectQuietly();
        throw ds::Error(kOpenElsewhere + kLeftAsTheyWere, replaced.message());
    }
    if (!replaced.succeeded())
        putBackAndThrow(safety, QStringLiteral("The backup could not replace the data"), replaced.message());
    try {
        m_dm.Reconnect();
    } catch (const std::exception& e) {
        m_dm.Disconnect();
        putBackAndThrow(safety, QStringLiteral("The restored data could not be opened"),
                        QString::fromUtf8(e.what()));
    }

    outcome.safetyCopy = safetyCopyPath();
    try {
        replaceFile(safety, outcome.safetyCopy);
    } catch (const ds::Error&) {
        outcome.safetyCopy = safety;
    }
    return outcome;
}

// Restores the backup into a scratch database and counts its rows: a file the tool cannot read to its
// end, or the backup of another database, is refused here, before anything is touched.
Tdm::RowCounts RestoreJob::prove(const QString& backup)
{
    QString scratch;
    const GbakResult result = restoreToScratch(QStringLiteral("Reading the backup"), backup, scratch);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Restore cancelled.") + kLeftAsTheyWere);
    if (!result.succeeded())
        throw ds::Error(QStringLiteral("This file is not a backup that can be restored.") + kLeftAsTheyWere,
                        result.message());
    Tdm::RowCounts counts;
    try {
        counts = m_dm.CountRowsOf(scratch);
    } catch (const std::exception& e) {
        dropScratch(scratch);
        throw ds::Error(QStringLiteral("This file is not a backup that can be restored.") + kLeftAsTheyWere,
                        QString::fromUtf8(e.what()));
    }
    dropScratch(scratch);
    QStringList missing;
    for (const QString& table : Tdm::kTables)
        if (!counts.contains(table))
            missing << table;
    if (!missing.isEmpty())
        throw ds::Error(QStringLiteral("This file is the backup of another database, not of Ludora's data.") +
                            kLeftAsTheyWere,
                        QStringLiteral("Tables missing: %1").arg(missing.join(QStringLiteral(", "))));
    return counts;
}

// A backup of the data as they are, to put back should the restore fail, and kept after it.
QString RestoreJob::keepCurrentData()
{
    const QString safety =
        QDir(safetyFolder())
            .absoluteFilePath(QStringLiteral(".ludora-before-restore-%1.partial")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const GbakResult result =
        runStage(QStringLiteral("Keeping the current data"), backupArguments(user(), liveDatabase(), safety),
                 QStringLiteral("writing data for table"));
    if (result.succeeded() && QFileInfo(safety).size() > 0)
        return safety;
    QFile::remove(safety);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Restore cancelled.") + kLeftAsTheyWere);
    throw ds::Error(
        QStringLiteral("The current data could not be kept aside first, so nothing was replaced.") +
            kLeftAsTheyWere,
        result.message());
}

// Nobody else may be working on the data: what they are typing would be lost. Asked while this module
// is still attached (then nothing has changed yet), and again once it has let go.
void RestoreJob::refuseWhileOthersAttached()
{
    int others = 0;
    try {
        others = m_dm.OtherAttachments();
    } catch (const std::exception&) {
        others = 0; // data the server cannot open: nobody is working on them
    }
    if (others > 0)
        throw ds::Error(kOpenElsewhere + kLeftAsTheyWere,
                        QStringLiteral("%1 other connection(s) to %2").arg(others).arg(liveDatabase()));
}

void RestoreJob::putBackAndThrow(const QString& safety, const QString& what, const QString& detail)
{
    const QString stage = QStringLiteral("Putting the previous data back");
    const QString step = QStringLiteral("restoring data for table");
    GbakResult back = runStage(stage, replaceArguments(user(), safety, liveDatabase()), step);
    if (!back.succeeded()) {
        // What a failed replacement left may not let the tool replace it: drop it, then restore anew.
        try {
            m_dm.DropDatabaseFile(m_dm.databaseFile());
        } catch (const std::exception&) {
        }
        back = runStage(stage, restoreArguments(user(), safety, liveDatabase()), step);
    }
    if (!back.succeeded()) {
        const QString kept = safetyCopyPath();
        QString where = safety;
        try {
            replaceFile(safety, kept);
            where = kept;
        } catch (const ds::Error&) {
        }
        throw ds::Error(
            QStringLiteral("%1, and the previous data could not be put back. They are kept in %2: "
                           "restore that file once the cause is mended.")
                .arg(what, where),
            detail + QLatin1Char('\n') + back.message());
    }
    QFile::remove(safety);
    reconnectQuietly();
    throw ds::Error(what + QStringLiteral("; the previous data were put back."), detail);
}

void RestoreJob::reconnectQuietly()
{
    try {
        m_dm.Reconnect();
    } catch (const std::exception&) {
        // The error the caller throws says what happened; the window shows the data as disconnected.
    }
}

} // namespace maint
