#include "vault/nightlybackup.h"

#include "lib/dataset/dberror.h"
#include "vault/rotation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vault {

NightlyBackup::NightlyBackup(Tdm& dm, const QString& gbak, std::shared_ptr<BackupKey> key)
    : m_dm(dm), m_job(dm, gbak, std::move(key))
{
}

template <typename Make> auto NightlyBackup::recorded(Make make)
{
    const QDateTime started = m_dm.now();
    try {
        return make();
    } catch (const std::exception& e) {
        const ds::UserMessage message = ds::userMessage(e);
        maint::BackupSettings().setLastFailure(
            started, message.detail.isEmpty() ? message.text
                                              : message.text + QLatin1Char('\n') + message.detail.trimmed());
        throw;
    }
}

NightlyOutcome NightlyBackup::run(const QString& folder)
{
    return recorded([&] { return make(folder); });
}

maint::BackupOutcome NightlyBackup::runToFile(const QString& file)
{
    return recorded([&] { return makeVerified(file); });
}

maint::BackupOutcome NightlyBackup::makeVerified(const QString& file)
{
    // The data as the backup will hold them; a change made while it is written counts as after it.
    const QString fingerprint = m_dm.ReadDataState().fingerprint;
    maint::BackupOutcome made = m_job.run(file, true);
    if (!made.verified) {
        QFile::remove(made.file);
        throw ds::Error(QStringLiteral("The backup did not verify, so it was not kept."),
                        made.differences.join(QLatin1Char('\n')));
    }
    maint::BackupSettings().setLastVerified(made.made, fingerprint);
    return made;
}

NightlyOutcome NightlyBackup::make(const QString& chosen)
{
    const QString folder = QDir(chosen).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // The user's own data folder is made when missing; another folder not there is a stick not
        // plugged in or a share not mounted: a folder made in its place would be on the local disk.
        if (folder != QDir(maint::BackupSettings::defaultBackupFolder()).absolutePath() ||
            !QDir().mkpath(folder))
            throw ds::Error(
                QStringLiteral("The backup folder %1 is not there (a USB stick not plugged in, or a "
                               "network share not mounted).")
                    .arg(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString name = rotatedName(m_dm.now());
    NightlyOutcome outcome;
    outcome.backup = makeVerified(QDir(folder).filePath(name));

    const QStringList present = QDir(folder).entryList(QDir::Files);
    for (const QString& old : backupsToRemove(present, name))
        if (QFile::remove(QDir(folder).filePath(old)))
            outcome.removed.append(old);
    return outcome;
}

} // namespace vault
