#pragma once

#include "maintenance/gbakjob.h"

namespace maint {

// `counts`: the rows of the restored data.
struct RestoreOutcome : CountedRows
{
    QString safetyCopy; // where the data as they were before the restore were kept
};

// Replaces the data module's database with the contents of a backup, without ever leaving it damaged:
// the backup is first restored into a scratch database beside the data (which proves it whole and
// Ludora's), the data module then lets go of the data, and only when nobody else is attached is the
// scratch database moved into place, the current file being kept as a safety copy. Any failure puts the
// previous data back. The data module ends connected, its first patient by name current.
//
// Rows being edited must be settled before (Tdm::SettlePending): disconnecting drops what is pending.
class RestoreJob : public GbakJob
{
    Q_OBJECT

public:
    using GbakJob::GbakJob;

    // The name the data had before the last restore, beside the data.
    static const QString kSafetyCopyName;

    // Throws ds::Error (in the user's words, the tool's or the server's text as detail) or Cancelled;
    // the data are then as they were.
    RestoreOutcome run(const QString& backup);

private:
    RestoreOutcome replaceData(const QString& scratch, Tdm::RowCounts counts);
    void reconnectQuietly();
};

} // namespace maint
