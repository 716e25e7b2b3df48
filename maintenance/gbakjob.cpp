/*
 * Runs the backup tool one stage at a time for backup and restore jobs: runStage turns each output
 * line that starts with a stage's prefix into a step signal, and reaches the running tool through
 * m_run so that cancel can stop it. from and into connect an encrypted backup file to the tool's
 * input or output, and restoreToScratch uses from to restore into a uniquely named scratch
 * database, which it drops if the restore fails or throws. m_cancelled lasts for the whole job:
 * once it is set, every later stage ends without starting the tool.
 */
#include "maintenance/gbakjob.h"

#include "vault/backupreader.h"
#include "vault/backupwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace maint {

GbakJob::GbakJob(Tdm& dm, QString gbak, QObject* parent) : QObject(parent), m_dm(dm), m_gbak(std::move(gbak))
{
}

void GbakJob::cancel()
{
    // While cancelling is not allowed the request is dropped entirely, and m_cancelled stays
    // unset, so later stages still run.
    if (!m_cancelAllowed)
        return;
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
}

void GbakJob::allowCancel(bool allowed)
{
    m_cancelAllowed = allowed;
    emit cancelAllowed(allowed);
}

GbakResult GbakJob::runStage(const QString& text, const QStringList& arguments, const QString& stepPrefix,
                             const GbakStreams& streams)
{
    if (m_cancelled)
        return {GbakResult::End::Cancelled};
    // The step count is the number of Ludora's tables, one progress step for each.
    emit stage(text, int(Tdm::kTables.size()));
    GbakRun run(m_gbak);
    // m_run points at a stack object, so it is cleared on both the normal and the throwing path
    // before run is destroyed.
    m_run = &run;
    int done = 0;
    connect(&run, &GbakRun::started, this, &GbakJob::toolStarted);
    // The lambda captures done and stepPrefix by reference; its connection ends when run, the
    // sender, is destroyed at the end of this method.
    connect(&run, &GbakRun::line, this, [&](const QString& line) {
        if (line.startsWith(stepPrefix))
            ++done;
        emit step(done, line);
    });
    const fb::Login login = m_dm.AdministratorLogin();
    GbakResult result;
    try {
        result = run.run(arguments, login, streams);
    } catch (...) {
        m_run = nullptr;
        throw;
    }
    m_run = nullptr;
    // A cancel that arrives after the tool has already exited still marks the result Cancelled.
    if (m_cancelled)
        result.end = GbakResult::End::Cancelled;
    return result;
}

QString GbakJob::scratchName() const
{
    // Beside the data, on their server (which may be another computer): a folder the server writes.
    return QFileInfo(m_dm.databaseFile()).path() +
           QStringLiteral("/.ludora-scratch-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

GbakStreams GbakJob::from(vault::BackupReader& backup)
{
    // The lambdas hold references, so the streams must not outlive backup, file or received.
    return {{}, [&backup] { return backup.next(); }};
}

GbakStreams GbakJob::into(vault::BackupWriter& file, qint64& received)
{
    return {[&file, &received](const QByteArray& piece) {
                received += piece.size();
                file.write(piece.constData(), piece.size());
            },
            {}};
}

GbakResult GbakJob::backUpInto(const QString& text, vault::BackupWriter& file, qint64& received)
{
    // Reset here so that received counts only this run's bytes.
    received = 0;
    return runStage(text, backupArguments(user(), liveDatabase()), QStringLiteral("writing data for table"),
                    into(file, received));
}

GbakResult GbakJob::restoreToScratch(const QString& text, vault::BackupReader& backup, QString& scratch)
{
    scratch = scratchName();
    GbakResult result;
    try {
        result = runStage(text, restoreArguments(user(), m_dm.OnServer(scratch)),
                          QStringLiteral("restoring data for table"), from(backup));
    } catch (...) {
        dropScratch(scratch);
        scratch.clear();
        throw;
    }
    // A failed restore leaves scratch empty, which tells the caller there is nothing to count or
    // drop.
    if (!result.succeeded()) {
        dropScratch(scratch);
        scratch.clear();
    }
    return result;
}

void GbakJob::dropScratch(const QString& scratch)
{
    if (scratch.isEmpty())
        return;
    try {
        m_dm.DropDatabaseFile(scratch);
    } catch (const std::exception&) {
        // Nothing there (the tool stopped before making it), or a file the server will not open: where
        // it lies on this computer and may be removed, remove it as a file.
        QFile::remove(scratch);
    }
}

void GbakJob::throwCancelled(const QString& message)
{
    throw Cancelled(message);
}

void replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing; encodeName gives the path in
    // the file system's own encoding.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                            error);
    if (error)
        throw ds::Error(QStringLiteral("%1 could not be moved to %2.").arg(from, to),
                        QString::fromLocal8Bit(error.message()));
}

} // namespace maint
