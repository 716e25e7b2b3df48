#pragma once

#include "maintenance/gbakjob.h"
#include "maintenance/restoremarker.h"

#include <QDateTime>

namespace maint {

// A backup that was restored into a scratch database and found whole and Ludora's.
struct ProvenBackup : CountedRows
{
    QString file;   // its absolute path
    QDateTime made; // when it was made, as the backup says (invalid when a plain backup's header holds none)
    bool encrypted = false;
    std::shared_ptr<vault::BackupKey> key; // the key that opened it
};

// `counts`: the rows of the restored data.
struct RestoreOutcome : CountedRows
{
    QString safetyCopy; // a backup of the data as they were before the restore
};

// What a start found of a restore that had not been seen to its end.
struct InterruptedRestore : CountedRows
{
    enum class End
    {
        Completed, // the backup had replaced the data whole: `counts` are its rows
        PutBack    // the data as they were before were put back: `counts` are their rows
    };
    End end = End::PutBack;
    RestoreMarker::Content marker;
};

// Replaces the data module's database with the contents of a backup, without ever leaving it damaged.
// Everything goes through the server, which may be another computer:
//  1. `prove`: the backup is decrypted into the tool, which restores it into a scratch database beside the
//     data: this proves it whole, unchanged and Ludora's, and the scratch database is dropped again;
//  2. `replace`: the current data are backed up into the safety copy, encrypted with the practice's key
//     (kept in the user's data folder);
//     a marker notes that the data are about to change; the data module lets go of the data, and only
//     when nobody else is attached does the tool replace them from the backup (the server refuses too
//     while anyone is attached);
//  3. should that fail, or the restored data not open, the safety copy is put back the same way;
//  4. the marker goes once the data are whole again. A program closed or killed meanwhile leaves the
//     marker, and the next start finishes the work (`finishInterrupted`).
// The data module ends connected, its first patient by name current.
//
// Rows being edited must be settled before `replace` (Tdm::SettlePending): disconnecting drops what is
// pending.
class RestoreJob : public GbakJob
{
    Q_OBJECT

public:
    // `practiceKey`: encrypts the safety copy and reads it back; opens the backup unless prove is given
    // another key.
    RestoreJob(Tdm& dm, QString gbak, std::shared_ptr<vault::BackupKey> practiceKey,
               QObject* parent = nullptr);

    // Where the data as they were before the last restore are kept (a backup file).
    static QString safetyCopyPath();
    // The marker of a restore of this module's data not yet seen to its end.
    static RestoreMarker markerFor(const Tdm& dm);

    // Throws ds::Error (in the user's words, the tool's text as detail), vault::Unreadable (another
    // passphrase, a changed or cut file) or Cancelled; nothing changes.
    ProvenBackup prove(const QString& backup, std::shared_ptr<vault::BackupKey> key = nullptr);
    // Throws ds::Error (the tool's or the server's text as detail) or Cancelled; the data are then as
    // they were, unless the message says where they are kept.
    RestoreOutcome replace(const ProvenBackup& backup);
    // Both in turn.
    RestoreOutcome run(const QString& backup) { return replace(prove(backup)); }

    // At start, with a marker of this module's data: when the data are online and hold every row of the
    // backup, the restore had completed; else the safety copy is put back. The marker goes either way.
    // Throws ds::Error saying what to do when the data cannot be made whole (the marker stays, so the
    // next start tries again). The module is left disconnected.
    InterruptedRestore finishInterrupted();

private:
    QString keepCurrentData();
    void refuseWhileOthersAttached();
    [[noreturn]] void putBackAndThrow(const QString& safety, const QString& what, const QString& detail);
    // Puts the safety copy back over the data; false with the tool's message in `detail` when it failed.
    bool putBack(const QString& safety, QString& detail);
    void reconnectQuietly();
    // The tool replaces the data (or makes them anew) from a backup file decrypted into it. Throws what
    // reading the file threw, the tool stopped first.
    GbakResult replaceFrom(const QString& stage, const QStringList& arguments, const QString& file,
                           vault::BackupKey* key);

    std::shared_ptr<vault::BackupKey> m_key;
};

} // namespace maint
