#include "maintenance/backupjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace maint {

namespace {

QString temporaryBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absoluteDir().absoluteFilePath(
        QStringLiteral(".%1.%2.partial")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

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

// gbak asks for the next volume when a file cannot take any more: the disk is full.
QString failureDetail(const GbakResult& result)
{
    if (result.succeeded())
        return QStringLiteral("%1 wrote no file.").arg(kGbakName);
    if (result.output.contains(QLatin1String("Done with volume")))
        return QStringLiteral("The disk ran out of room for the backup.\n") + result.message();
    return result.message();
}

} // namespace

BackupOutcome BackupJob::run(const QString& chosen, bool verify)
{
    // An absolute path: the tool can never take it for one of its switches.
    const QString target = QFileInfo(chosen).absoluteFilePath();
    const QString keptText = QFileInfo::exists(target)
                                 ? QStringLiteral("The file %1 was left as it was.").arg(target)
                                 : QStringLiteral("No file was written.");
    BackupOutcome outcome;
    if (verify)
        outcome.counts = m_dm.CountRows(); // as close as can be to the moment the tool reads the data

    const QString partial = temporaryBeside(target);
    const QString database = QStringLiteral("localhost:") + m_dm.databaseFile();
    const GbakResult result =
        runStage(QStringLiteral("Writing the backup"),
                 backupArguments(m_dm.loginSettings().resolve().user, database, partial),
                 QStringLiteral("writing data for table"));
    const bool written = result.succeeded() && QFileInfo(partial).size() > 0;
    try {
        if (result.end == GbakResult::End::Cancelled)
            throwCancelled(QStringLiteral("Backup cancelled. ") + keptText);
        if (!written)
            throw ds::Error(QStringLiteral("The backup could not be made. ") + keptText,
                            failureDetail(result));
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
    const GbakResult result = restoreToScratch(QStringLiteral("Checking the backup"), backup, scratch);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Backup cancelled. ") + keptText);
    if (!result.succeeded())
        throw ds::Error(QStringLiteral("The backup could not be read back, so it was not kept. ") + keptText,
                        result.message());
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
