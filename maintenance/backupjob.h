#pragma once

#include "maintenance/gbakjob.h"

#include <QDateTime>

namespace maint {

// `counts`: the rows of the data when the backup began (counted only for a check).
struct BackupOutcome : CountedRows
{
    QString file;          // the backup, by its absolute path
    QDateTime made;        // when it was made, as the backup itself says
    bool checked = false;  // a copy was restored from the backup and counted
    bool verified = false; // ... and it holds as many rows in every table as the data
    QStringList differences;
};

// An encrypted backup of the data module's database with the practice's key. The tool writes onto a
// pipe; the program encrypts what comes into a temporary file beside the chosen one (nothing in the
// clear reaches a disk); only when the tool ends well does that file take the chosen name, in one
// step. A backup that fails, is cancelled or cannot be read back leaves the chosen name as it was.
class BackupJob : public GbakJob
{
    Q_OBJECT

public:
    BackupJob(Tdm& dm, QString gbak, std::shared_ptr<vault::BackupKey> key, QObject* parent = nullptr);

    // `verify`: restore the new backup into a scratch database first (decrypting it into the tool) and
    // compare the rows of every table with the data. Throws ds::Error (with the tool's message as
    // detail) or Cancelled.
    BackupOutcome run(const QString& target, bool verify = true);

private:
    void check(const QString& backup, BackupOutcome& outcome, const QString& keptText);

    std::shared_ptr<vault::BackupKey> m_key;
};

// What a backup file of the program says of itself: the program that made it.
QString programName();

} // namespace maint
