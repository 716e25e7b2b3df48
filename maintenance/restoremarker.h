#pragma once

#include "data/dmodule.h"

#include <QDateTime>
#include <QString>

namespace maint {

// Says that a restore has begun to replace the data and has not yet been seen to its end. It is written
// before the tool touches the data and removed once the restored data open whole, or once the data as
// they were are back. A start that finds one for its database finishes the restore's work before anyone
// works on data that may be empty or half restored.
//
// One file per database, in the user's own data folder, readable by the user alone.
class RestoreMarker
{
public:
    struct Content
    {
        QString database;   // "host:path" of the data being replaced
        QString safetyCopy; // a backup of the data as they were before
        QString backup;     // the backup that replaces them
        QDateTime backupMade;
        QDateTime started;
        Tdm::RowCounts expected; // the rows of every table in the backup
    };

    RestoreMarker(QString folder, const QString& database);

    // The user's data folder of the program, where markers and safety copies lie.
    static QString defaultFolder();
    // Makes the folder when missing, the user's alone (0700); throws ds::Error when it cannot.
    static void makeOwnerOnlyFolder(const QString& folder);

    QString path() const { return m_path; }
    bool exists() const;
    // Whole or not at all, mode 0600. Throws ds::Error with the reason.
    void write(const Content& content) const;
    // Throws ds::Error when the file cannot be read or is damaged.
    Content read() const;
    void remove() const;

private:
    QString m_folder;
    QString m_path;
};

} // namespace maint
