#pragma once

#include "maintenance/gbakjob.h"

namespace maint {

// `counts`: the rows of the data when the backup began (counted only for a check).
struct BackupOutcome : CountedRows
{
    bool checked = false;  // a copy was restored from the backup and counted
    bool verified = false; // ... and it holds as many rows in every table as the data
    QStringList differences;
};

// A backup of the data module's database. The tool writes a temporary file beside the chosen one; only
// when it ends well, and the file is there and not empty, does that file take the chosen name, in one
// step. A backup that fails, is cancelled or cannot be read back leaves the chosen name as it was.
class BackupJob : public GbakJob
{
    Q_OBJECT

public:
    using GbakJob::GbakJob;

    // `verify`: restore the new backup into a scratch database first and compare the rows of every
    // table with the data. Throws ds::Error (with the tool's message as detail) or Cancelled.
    BackupOutcome run(const QString& target, bool verify = true);

private:
    void check(const QString& backup, BackupOutcome& outcome, const QString& keptText);
};

} // namespace maint
