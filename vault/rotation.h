#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Which backups of the backup folder to keep: the newest of each of the last 7 days that have one and
// the newest of each of the last 4 weeks that have one. Only the backups the program made there by
// itself take part ("ludora-yyyy-MM-dd-HHmmss.bak", a name each gets only once it is verified); any
// other file is never touched.
namespace vault {

struct RotationPolicy
{
    int daily = 7;
    int weekly = 4;
};

// The name of a backup made at `made`, and the time a name says (nothing for another file).
QString rotatedName(const QDateTime& made);
std::optional<QDateTime> madeFromName(const QString& fileName);

// The files of `fileNames` that may go now that `justMade` was made and verified: never `justMade`, nor
// the newest of them; nothing at all when `justMade` is not among them (a backup that was not
// verified replaces none).
QStringList backupsToRemove(const QStringList& fileNames, const QString& justMade,
                            RotationPolicy policy = RotationPolicy());

} // namespace vault
