/*
 * Makes an encrypted, optionally verified backup without touching the chosen file until the new
 * one is complete. The tool's output goes through a writer into a hidden partial file beside the
 * target. When verifying, the partial file is decrypted and restored into a scratch database, and
 * its row counts are compared with the data's. Only then does the partial file take the target's
 * name. Any failure or cancellation deletes the partial file and rethrows, with a message that
 * says whether an earlier file was kept.
 */
#include "maintenance/backupjob.h"

#include "vault/backupreader.h"
#include "vault/backupwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace maint {

namespace {

// The partial file goes in the target's own folder, with a random UUID in its name so two backups
// to one target never collide; "/b/day.fbk" gives "/b/.day.fbk.<uuid>.partial".
QString temporaryBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().absoluteFilePath(
        QStringLiteral(".%1.%2.partial")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Only the data's tables are walked, so a table found only in the copy is never reported; a table
// missing from the copy reads as -1 and prints as "none". For example, data {A: 10} and copy {A:
// 9} give "A: 10 rows in the data, 9 in the backup".
QStringList differencesOf(const Tdm::RowCounts& data, const Tdm::RowCounts& copy)
{
    QStringList differences;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const qint64 inCopy = copy.value(it.key(), -1);
        if (inCopy != it.value())
            differences << QStringLiteral("%1: %2 rows in the data, %3 in the backup")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(inCopy < 0 ? QStringLiteral("none") : QString::number(inCopy));
    }
    return differences;
}

QString failureDetail(const GbakResult& result)
{
    // The tool can end well yet send nothing; its result then has no error to show, so a fixed
    // sentence stands in.
    if (result.succeeded())
        return QStringLiteral("%1 wrote no backup.").arg(kGbakName);
    return result.message();
}

} // namespace

QString programName()
{
    return QStringLiteral("Ludora %1").arg(QCoreApplication::applicationVersion());
}

BackupJob::BackupJob(Tdm& dm, QString gbak, std::shared_ptr<vault::BackupKey> key, QObject* parent)
    : GbakJob(dm, std::move(gbak), parent), m_key(std::move(key))
{
}

BackupOutcome BackupJob::run(const QString& chosen, bool verify)
{
    // An absolute path: the tool can never take it for one of its switches.
    const QString target = QFileInfo(chosen).absoluteFilePath();
    // This is decided before anything is written, because the target stays as it was on every
    // failure path and the messages must say whether an earlier file existed.
    const QString keptText = QFileInfo::exists(target)
                                 ? QStringLiteral("The file %1 was left as it was.").arg(target)
                                 : QStringLiteral("No file was written.");
    BackupOutcome outcome;
    if (verify)
        outcome.counts = m_dm.CountRows(); // as close as can be to the moment the tool reads the data

    const QString partial = temporaryBeside(target);
    outcome.file = target;
    outcome.made = m_dm.now();
    const QString failed = QStringLiteral("The backup could not be made. ") + keptText;
    try {
        {
            std::optional<vault::BackupWriter> writer;
            try {
                // The writer is held in an optional so that a failure to create it can be
                // rewrapped on its own, and the enclosing block ends the writer's life before the
                // partial file is read back or renamed.
                writer.emplace(partial, *m_key, vault::Metadata{outcome.made, programName()});
            } catch (const ds::Error& e) {
                throw ds::Error(failed, e.message() + QLatin1Char('\n') + e.detail());
            }
            qint64 received = 0;
            GbakResult result;
            try {
                result = backUpInto(QStringLiteral("Writing the backup"), *writer, received);
            } catch (const ds::Error& e) {
                // The file could not take the backup (a full disk, a stick pulled out): the tool was stopped.
                throw ds::Error(failed, e.message() + QLatin1Char('\n') + e.detail());
            }
            // Cancellation is checked before success, so a cancelled run is never reported as a
            // failure.
            if (result.end == GbakResult::End::Cancelled)
                throwCancelled(QStringLiteral("Backup cancelled. ") + keptText);
            // A run that reports success but delivered zero bytes still counts as failed.
            if (!result.succeeded() || received == 0)
                throw ds::Error(failed, failureDetail(result));
            try {
                writer->finish();
            } catch (const ds::Error& e) {
                throw ds::Error(failed, e.message() + QLatin1Char('\n') + e.detail());
            }
        }
        // A check that reads back but finds different counts does not throw: the file still
        // replaces the target, and `verified` stays false for the caller to report.
        if (verify)
            check(partial, outcome, keptText);
        replaceFile(partial, target);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    return outcome;
}

void BackupJob::check(const QString& backup, BackupOutcome& outcome, const QString& keptText)
{
    QString scratch;
    GbakResult result;
    try {
        vault::BackupReader reader(backup);
        reader.unlock(*m_key);
        result = restoreToScratch(QStringLiteral("Checking the backup"), reader, scratch);
    } catch (const ds::Error& e) {
        throw ds::Error(QStringLiteral("The backup could not be read back, so it was not kept. ") + keptText,
                        e.message() + QLatin1Char('\n') + e.detail());
    }
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Backup cancelled. ") + keptText);
    if (!result.succeeded())
        throw ds::Error(QStringLiteral("The backup could not be read back, so it was not kept. ") + keptText,
                        result.message());
    // The scratch database is dropped on both paths, whether or not counting it throws.
    Tdm::RowCounts copy;
    try {
        copy = m_dm.CountRowsOf(scratch);
    } catch (...) {
        dropScratch(scratch);
        throw;
    }
    dropScratch(scratch);
    outcome.checked = true;
    outcome.differences = differencesOf(outcome.counts, copy);
    if (!outcome.differences.isEmpty()) {
        // Another workstation may have written while the tool ran: compare with the data as they are now.
        const Tdm::RowCounts now = m_dm.CountRows();
        if (differencesOf(now, copy).isEmpty()) {
            outcome.counts = now;
            outcome.differences.clear();
        }
    }
    outcome.verified = outcome.differences.isEmpty();
}

} // namespace maint
