#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// `ludora --backup FOLDER-OR-FILE` and `ludora --verify-backup FILE`, for a timer: an encrypted,
// verified backup (into a folder: named after its time, the folder rotated as at the end of the day),
// or a backup restored into a scratch database and counted. The passphrase comes from the keyring or
// from `--passphrase-file FILE` (the owner's alone), never from an argument or the environment.
namespace backupcommand {

enum ExitCode
{
    Done = 0,
    BadArgument = 2, // a wrong option, a passphrase file others may read, no passphrase at hand
    Unreadable = 3, // not a backup, another passphrase, a changed or cut file, the backup of another database
    NoDatabase = 4, // the login failed, the account is not an administrator, the database cannot be reached
    NotMade = 5     // the backup could not be made or did not verify; gbak missing
};

bool wanted(const QStringList& arguments);

// Runs the command on the program's command line; the database the settings name (the application
// named first), unless `programFolder` says where ludora.fdb lies. Needs a QCoreApplication.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const QString& programFolder = QString());

} // namespace backupcommand
