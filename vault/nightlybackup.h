#pragma once

#include "maintenance/backupjob.h"
#include "maintenance/backupsettings.h"

#include <QString>
#include <QStringList>

// A backup made by itself, with no one to answer a question: into the practice's backup folder (a
// local folder, a mounted network share or a USB stick), named after the time it was made, verified as
// a manual backup is, then the folder rotated (the last 7 daily and 4 weekly backups kept). Rotation
// runs only after the new backup is verified, so it never removes what that backup does not replace.
// The outcome is recorded in the settings: the time of the verified backup, or the time and reason of
// the failure, which the next start tells.
namespace vault {

struct NightlyOutcome
{
    maint::BackupOutcome backup;
    QStringList removed; // older backups the rotation removed
};

class NightlyBackup
{
public:
    NightlyBackup(Tdm& dm, const QString& gbak, std::shared_ptr<BackupKey> key);

    // The job that runs the tool (for its progress and its Cancel).
    maint::BackupJob& job() { return m_job; }

    // Throws ds::Error with the reason (the folder not there, a full disk, a backup that does not
    // verify) or maint::Cancelled, recorded either way.
    NightlyOutcome run(const QString& folder);
    // Into the backup folder of the settings.
    NightlyOutcome run() { return run(maint::BackupSettings().backupFolder()); }
    // Into one file, replaced only by a verified backup; recorded as run() is.
    maint::BackupOutcome runToFile(const QString& file);

private:
    template <typename Make> auto recorded(Make make);
    NightlyOutcome make(const QString& folder);
    maint::BackupOutcome makeVerified(const QString& file);

    Tdm& m_dm;
    maint::BackupJob m_job;
};

} // namespace vault
