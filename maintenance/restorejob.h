#pragma once

#include "maintenance/gbakjob.h"

namespace maint {

// `counts`: the rows of the restored data.
struct RestoreOutcome : CountedRows
{
    QString safetyCopy; // a backup of the data as they were before the restore
};

// Replaces the data module's database with the contents of a backup, without ever leaving it damaged.
// Everything goes through the server, which may be another computer:
//  1. the backup is restored into a scratch database beside the data: this proves it whole and
//     Ludora's, and the scratch database is dropped again;
//  2. the current data are backed up into the safety copy (kept in the user's data folder);
//  3. the data module lets go of the data, and only when nobody else is attached does the tool replace
//     them from the backup (the server refuses too while anyone is attached);
//  4. should that fail, or the restored data not open, the safety copy is put back the same way.
// The data module ends connected, its first patient by name current.
//
// Rows being edited must be settled before (Tdm::SettlePending): disconnecting drops what is pending.
class RestoreJob : public GbakJob
{
    Q_OBJECT

public:
    using GbakJob::GbakJob;

    // Where the data as they were before the last restore are kept (a backup file).
    static QString safetyCopyPath();

    // Throws ds::Error (in the user's words, the tool's or the server's text as detail) or Cancelled;
    // the data are then as they were.
    RestoreOutcome run(const QString& backup);

private:
    Tdm::RowCounts prove(const QString& backup);
    QString keepCurrentData();
    void refuseWhileOthersAttached();
    [[noreturn]] void putBackAndThrow(const QString& safety, const QString& what, const QString& detail);
    void reconnectQuietly();
};

} // namespace maint
