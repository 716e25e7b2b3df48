#include "maintenance/restorejob.h"

#include "lib/dataset/dberror.h"
#include "maintenance/backupjob.h"
#include "vault/backupreader.h"
#include "vault/backupwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace maint {

namespace {

const QString kLeftAsTheyWere = QStringLiteral(" The current data were left as they were.");
const QString kSafetyCopyName = QStringLiteral("ludora-before-restore.bak");
const QString kOpenElsewhere =
    QStringLiteral("The data are open elsewhere (Ludora on another workstation, or "
                   "another program). Close them there and restore again.");
const QString kNotABackup = QStringLiteral("This file is not a backup that can be restored.");
const QString kReplacing = QStringLiteral("restoring data for table");

// Every table of the backup holds as many rows in the data.
bool holdsEveryRow(const Tdm::RowCounts& data, const Tdm::RowCounts& expected)
{
    if (expected.isEmpty())
        return false;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (data.value(it.key(), -1) != it.value())
            return false;
    return true;
}

} // namespace

RestoreJob::RestoreJob(Tdm& dm, QString gbak, std::shared_ptr<vault::BackupKey> practiceKey, QObject* parent)
    : GbakJob(dm, std::move(gbak), parent), m_key(std::move(practiceKey))
{
}

QString RestoreJob::safetyCopyPath()
{
    return QDir(RestoreMarker::defaultFolder()).absoluteFilePath(kSafetyCopyName);
}

RestoreMarker RestoreJob::markerFor(const Tdm& dm)
{
    return RestoreMarker(RestoreMarker::defaultFolder(), dm.OnServer(dm.databaseFile()));
}

// Restores the backup into a scratch database and counts its rows: a file that does not open with the
// key, that was changed or cut off, that the tool cannot read to its end, or the backup of another
// database, is refused here, before anything is touched.
ProvenBackup RestoreJob::prove(const QString& chosen, std::shared_ptr<vault::BackupKey> key)
{
    ProvenBackup proven;
    // An absolute path: the tool can never take it for one of its switches.
    proven.file = QFileInfo(chosen).absoluteFilePath();
    if (!QFileInfo(proven.file).isFile())
        throw ds::Error(QStringLiteral("The file %1 does not exist.").arg(proven.file) + kLeftAsTheyWere);
    proven.key = key ? std::move(key) : m_key;
    vault::BackupReader reader(proven.file);
    proven.encrypted = reader.encrypted();
    if (proven.encrypted) {
        if (!proven.key)
            throw ds::Error(
                QStringLiteral("This backup is encrypted: it needs the practice's backup passphrase.") +
                kLeftAsTheyWere);
        reader.unlock(*proven.key);
    }
    proven.made = reader.made();

    QString scratch;
    const GbakResult result = restoreToScratch(QStringLiteral("Reading the backup"), reader, scratch);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Restore cancelled.") + kLeftAsTheyWere);
    if (!result.succeeded())
        throw ds::Error(kNotABackup + kLeftAsTheyWere, result.message());
    try {
        proven.counts = m_dm.CountRowsOf(scratch);
    } catch (const std::exception& e) {
        dropScratch(scratch);
        throw ds::Error(kNotABackup + kLeftAsTheyWere, QString::fromUtf8(e.what()));
    }
    dropScratch(scratch);
    QStringList missing;
    for (const QString& table : Tdm::kTables)
        if (!proven.counts.contains(table))
            missing << table;
    if (!missing.isEmpty())
        throw ds::Error(QStringLiteral("This file is the backup of another database, not of Ludora's data.") +
                            kLeftAsTheyWere,
                        QStringLiteral("Tables missing: %1").arg(missing.join(QStringLiteral(", "))));
    return proven;
}

RestoreOutcome RestoreJob::replace(const ProvenBackup& backup)
{
    RestoreOutcome outcome;
    outcome.counts = backup.counts;
    refuseWhileOthersAttached();
    const QString safety = keepCurrentData();

    // From here on the data change: the job runs to its end, or puts the data back. The marker lets the
    // next start finish that work should the program be closed or killed meanwhile.
    const RestoreMarker marker = markerFor(m_dm);
    try {
        marker.write(
            {liveDatabase(), safety, backup.file, backup.made, QDateTime::currentDateTime(), backup.counts});
    } catch (const ds::Error& e) {
        QFile::remove(safety);
        throw ds::Error(QStringLiteral("The restore could not note where the current data are kept, so "
                                       "nothing was replaced.") +
                            kLeftAsTheyWere,
                        e.message());
    }
    const auto nothingChanged = [&] {
        marker.remove();
        QFile::remove(safety);
        reconnectQuietly();
    };
    allowCancel(false);
    m_dm.Disconnect();
    try {
        refuseWhileOthersAttached();
    } catch (...) {
        nothingChanged();
        throw;
    }
    GbakResult replaced;
    try {
        replaced = replaceFrom(QStringLiteral("Restoring the backup"),
                               replaceArguments(user(), liveDatabase()), backup.file, backup.key.get());
    } catch (const std::exception& e) {
        // The file changed since it was proven: the tool was stopped before it had all of it.
        putBackAndThrow(safety, QStringLiteral("The backup could not replace the data"),
                        ds::userMessage(e).text + QLatin1Char('\n') + ds::userMessage(e).detail);
    }
    if (!replaced.succeeded() && replaced.output.contains(QLatin1String("could not drop database"))) {
        // Someone attached in the meantime: the server refused to touch the data at all.
        nothingChanged();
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
    marker.remove();

    outcome.safetyCopy = safetyCopyPath();
    try {
        replaceFile(safety, outcome.safetyCopy);
    } catch (const ds::Error&) {
        outcome.safetyCopy = safety;
    }
    return outcome;
}

// A backup of the data as they are, to put back should the restore fail, and kept after it. Like every
// file the tool writes, it is the user's alone, in a folder only the user may enter.
QString RestoreJob::keepCurrentData()
{
    const QString folder = RestoreMarker::defaultFolder();
    RestoreMarker::makeOwnerOnlyFolder(folder);
    const QString safety =
        QDir(folder).absoluteFilePath(QStringLiteral(".ludora-before-restore-%1.partial")
                                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const QString notKept =
        QStringLiteral("The current data could not be kept aside first, so nothing was replaced.") +
        kLeftAsTheyWere;
    if (!m_key)
        throw ds::Error(notKept, QStringLiteral("No backup passphrase to encrypt them with."));
    GbakResult result;
    qint64 received = 0;
    try {
        vault::BackupWriter writer(safety, *m_key, vault::Metadata{m_dm.now(), programName()});
        result = backUpInto(QStringLiteral("Keeping the current data"), writer, received);
        if (result.succeeded() && received > 0)
            writer.finish();
    } catch (const ds::Error& e) {
        QFile::remove(safety);
        throw ds::Error(notKept, e.message() + QLatin1Char('\n') + e.detail());
    }
    if (result.succeeded() && received > 0) {
        // A name the user can find, should the message of a failure send them to it.
        const QString named = QDir(folder).absoluteFilePath(
            QStringLiteral("ludora-before-restore-%1.bak")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        try {
            replaceFile(safety, named);
            return named;
        } catch (const ds::Error&) {
            return safety;
        }
    }
    QFile::remove(safety);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Restore cancelled.") + kLeftAsTheyWere);
    throw ds::Error(notKept, result.message());
}

GbakResult RestoreJob::replaceFrom(const QString& stage, const QStringList& arguments, const QString& file,
                                   vault::BackupKey* key)
{
    vault::BackupReader reader(file);
    if (reader.encrypted()) {
        if (!key)
            throw ds::Error(QStringLiteral("%1 is encrypted, and no passphrase is at hand.").arg(file));
        reader.unlock(*key);
    }
    return runStage(stage, arguments, kReplacing, from(reader));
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

bool RestoreJob::putBack(const QString& safety, QString& detail)
{
    const QString stage = QStringLiteral("Putting the previous data back");
    try {
        GbakResult back = replaceFrom(stage, replaceArguments(user(), liveDatabase()), safety, m_key.get());
        if (!back.succeeded()) {
            // What a failed replacement left may not let the tool replace it: drop it, then restore anew.
            try {
                m_dm.DropDatabaseFile(m_dm.databaseFile());
            } catch (const std::exception&) {
            }
            back = replaceFrom(stage, restoreArguments(user(), liveDatabase()), safety, m_key.get());
        }
        detail = back.message();
        return back.succeeded();
    } catch (const std::exception& e) {
        const ds::UserMessage message = ds::userMessage(e);
        detail = message.text + QLatin1Char('\n') + message.detail;
        return false;
    }
}

void RestoreJob::putBackAndThrow(const QString& safety, const QString& what, const QString& detail)
{
    QString backDetail;
    if (!putBack(safety, backDetail)) {
        // The marker stays: the next start tries again before anyone works on these data.
        throw ds::Error(QStringLiteral("%1, and the previous data could not be put back. They are kept in "
                                       "%2. Close Ludora, mend the cause, and start it again: it puts them "
                                       "back before it opens the data.")
                            .arg(what, safety),
                        detail + QLatin1Char('\n') + backDetail);
    }
    markerFor(m_dm).remove();
    QFile::remove(safety);
    reconnectQuietly();
    throw ds::Error(what + QStringLiteral("; the previous data were put back."), detail);
}

InterruptedRestore RestoreJob::finishInterrupted()
{
    const RestoreMarker marker = markerFor(m_dm);
    InterruptedRestore result;
    try {
        result.marker = marker.read();
    } catch (const ds::Error& e) {
        throw ds::Error(
            QStringLiteral("A restore of the data was interrupted, and its note %1 cannot be read, "
                           "so Ludora cannot tell whether the data are whole. The data as they "
                           "were before lie in %2 (the newest ludora-before-restore file). "
                           "Restore that file, or remove the note once you have checked the "
                           "data.")
                .arg(marker.path(), RestoreMarker::defaultFolder()),
            e.detail());
    }
    allowCancel(false);
    m_dm.Disconnect();
    const QString file = m_dm.databaseFile();
    try {
        if (m_dm.DatabaseOnline(file)) {
            const Tdm::RowCounts counts = m_dm.CountRowsOf(file);
            if (holdsEveryRow(counts, result.marker.expected)) {
                marker.remove();
                result.end = InterruptedRestore::End::Completed;
                result.counts = counts;
                return result;
            }
        }
    } catch (const std::exception&) {
        // Data that cannot be opened or counted are not whole: they are put back below.
    }

    const QString safety = result.marker.safetyCopy;
    QString detail;
    if (!QFileInfo(safety).isFile() || !putBack(safety, detail)) {
        if (!QFileInfo(safety).isFile())
            detail = QStringLiteral("%1 is missing.").arg(safety);
        throw ds::Error(
            QStringLiteral("A restore of the data was interrupted on %1, and the data as they were before "
                           "could not be put back. Ludora does not open the data until they are whole.\n\n"
                           "The data as they were are kept, encrypted with the backup passphrase, in %2. "
                           "Mend the cause below and start Ludora again as an administrator: it puts them "
                           "back then.")
                .arg(result.marker.started.toString(QStringLiteral("dd/MM/yyyy hh:mm")), safety),
            detail);
    }
    marker.remove();
    result.end = InterruptedRestore::End::PutBack;
    try {
        result.counts = m_dm.CountRowsOf(file);
    } catch (const std::exception&) {
    }
    try {
        replaceFile(safety, safetyCopyPath());
    } catch (const ds::Error&) {
    }
    return result;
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
