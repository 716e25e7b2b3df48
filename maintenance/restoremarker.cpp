/*
 * Keeps one JSON marker file per database that records a restore under way. The constructor fixes
 * the file's path from the folder and a hash of the database string. write saves a Content whole
 * through a temporary file, and read parses it back, throwing when the file cannot be read or has
 * no safety copy. exists and remove only check and clear that one path. Nothing is shared between
 * markers beyond the folder, and different database strings give different file names.
 */
#include "maintenance/restoremarker.h"

#include "lib/dataset/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace maint {

namespace {

// Read and write for the owner alone (0600). Folders add the owner's execute bit, giving 0700.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Each table name becomes one key of the object, with its row count as the value.
QJsonObject countsToJson(const Tdm::RowCounts& counts)
{
    QJsonObject json;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// A value that is not an integer reads back as -1, so a damaged count cannot pass for a real count
// of zero.
Tdm::RowCounts countsFromJson(const QJsonObject& json)
{
    Tdm::RowCounts counts;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        counts.insert(it.key(), it.value().toInteger(-1));
    return counts;
}

} // namespace

RestoreMarker::RestoreMarker(QString folder, const QString& database) : m_folder(std::move(folder))
{
    // The same database string always gives the same name, so a later start finds the marker an
    // earlier one left. Only the first 16 hex characters, that is 8 of the 32 digest bytes, name
    // the file.
    const QByteArray digest = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256);
    m_path = QDir(m_folder).filePath(
        QStringLiteral("restore-in-progress-%1.json").arg(QString::fromLatin1(digest.toHex().left(16))));
}

QString RestoreMarker::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void RestoreMarker::makeOwnerOnlyFolder(const QString& folder)
{
    // mkpath also succeeds when the folder already exists. The permissions are then set anyway, so
    // an existing folder with wider access is narrowed to 0700.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner))
        throw ds::Error(QStringLiteral("The folder %1 cannot be made for the user alone.").arg(folder));
}

bool RestoreMarker::exists() const
{
    return QFile::exists(m_path);
}

void RestoreMarker::write(const Content& content) const
{
    // The folder is made, or narrowed, before every write, so a marker can be written into a
    // folder that did not exist yet.
    makeOwnerOnlyFolder(m_folder);
    const QJsonObject json{
        {QStringLiteral("database"), content.database},
        {QStringLiteral("safetyCopy"), content.safetyCopy},
        {QStringLiteral("backup"), content.backup},
        {QStringLiteral("backupMade"), content.backupMade.toString(Qt::ISODate)},
        {QStringLiteral("started"), content.started.toString(Qt::ISODate)},
        {QStringLiteral("expected"), countsToJson(content.expected)},
    };
    // QSaveFile writes to a temporary file and replaces the marker only on commit, so a failed
    // write leaves the old marker or none rather than half a file.
    QSaveFile file(m_path);
    // Permissions are set before any content is written. The first failing step short-circuits the
    // rest, and the file's error text goes into the exception.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(QJsonDocument(json).toJson()) < 0 || !file.commit())
        throw ds::Error(QStringLiteral("%1 cannot be written: %2").arg(m_path, file.errorString()));
}

RestoreMarker::Content RestoreMarker::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ds::Error(QStringLiteral("%1 cannot be read: %2").arg(m_path, file.errorString()));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &error).object();
    // A file that parses but has no safetyCopy counts as damaged as well. A document that is not
    // an object also ends here, because object() of it is empty.
    if (error.error != QJsonParseError::NoError ||
        json.value(QStringLiteral("safetyCopy")).toString().isEmpty())
        throw ds::Error(QStringLiteral("%1 is damaged.").arg(m_path), error.errorString());
    Content content;
    content.database = json.value(QStringLiteral("database")).toString();
    content.safetyCopy = json.value(QStringLiteral("safetyCopy")).toString();
    content.backup = json.value(QStringLiteral("backup")).toString();
    // A missing or malformed date comes back as an invalid QDateTime rather than an error.
    content.backupMade =
        QDateTime::fromString(json.value(QStringLiteral("backupMade")).toString(), Qt::ISODate);
    content.started = QDateTime::fromString(json.value(QStringLiteral("started")).toString(), Qt::ISODate);
    content.expected = countsFromJson(json.value(QStringLiteral("expected")).toObject());
    return content;
}

void RestoreMarker::remove() const
{
    // The result is ignored, so removing a marker that is not there is no error.
    QFile::remove(m_path);
}

} // namespace maint
