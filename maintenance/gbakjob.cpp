#include "maintenance/gbakjob.h"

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
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
}

GbakResult GbakJob::runStage(const QString& text, const QStringList& arguments, const QString& stepPrefix)
{
    if (m_cancelled)
        return {GbakResult::End::Cancelled};
    emit stage(text, int(Tdm::kTables.size()));
    GbakRun run(m_gbak);
    m_run = &run;
    int done = 0;
    connect(&run, &GbakRun::started, this, &GbakJob::toolStarted);
    connect(&run, &GbakRun::line, this, [&](const QString& line) {
        if (line.startsWith(stepPrefix))
            ++done;
        emit step(done, line);
    });
    const fb::Login login = m_dm.loginSettings().resolve();
    GbakResult result = run.run(arguments, login);
    m_run = nullptr;
    if (m_cancelled)
        result.end = GbakResult::End::Cancelled;
    return result;
}

QString GbakJob::scratchName() const
{
    const QDir folder = QFileInfo(m_dm.databaseFile()).absoluteDir();
    return folder.absoluteFilePath(
        QStringLiteral(".ludora-scratch-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

GbakResult GbakJob::restoreToScratch(const QString& text, const QString& backup, QString& scratch)
{
    scratch = scratchName();
    const GbakResult result = runStage(
        text,
        restoreArguments(m_dm.loginSettings().resolve().user, backup, QStringLiteral("localhost:") + scratch),
        QStringLiteral("restoring data for table"));
    if (!result.succeeded()) {
        dropScratch(scratch);
        scratch.clear();
    }
    return result;
}

void GbakJob::dropScratch(const QString& scratch)
{
    if (scratch.isEmpty() || !QFileInfo::exists(scratch))
        return;
    try {
        m_dm.DropDatabaseFile(scratch);
    } catch (const std::exception&) {
        // A restore that stopped half-way leaves a file the server will not open: remove it as a file.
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
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                            error);
    if (error)
        throw ds::Error(QStringLiteral("%1 could not be moved to %2.").arg(from, to),
                        QString::fromLocal8Bit(error.message()));
}

} // namespace maint
