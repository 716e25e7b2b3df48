/*
 * Tells the program's encrypted backups from other files by their magic, and turns the metadata of
 * a backup's first part to and from compact JSON.
 */
#include "vault/backupformat.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vault {

const QString kCannotRead =
    QStringLiteral("This backup cannot be read with this passphrase, or it was changed.");

FileKind kindOf(const QByteArray& firstBytes)
{
    // A short or empty file cannot hold the magic.
    if (firstBytes.size() < kMagicSize)
        return FileKind::Plain;
    int differences = 0;
    for (int i = 0; i < kMagicSize; ++i)
        if (firstBytes[i] != kMagic[i])
            ++differences;
    if (differences == 0)
        return FileKind::Encrypted;
    // The tool's own files share no more than a byte or two with the magic by chance.
    return differences <= 3 ? FileKind::Damaged : FileKind::Plain;
}

FileKind kindOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Plain;
    return kindOf(file.read(kMagicSize));
}

QByteArray Metadata::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("made"),
                                      made.toOffsetFromUtc(made.offsetFromUtc()).toString(Qt::ISODateWithMs)},
                                     {QStringLiteral("program"), program}})
        .toJson(QJsonDocument::Compact);
}

Metadata Metadata::fromJson(const QByteArray& json)
{
    // Bad JSON gives an empty object, so a missing field leaves made invalid and program empty.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    Metadata metadata;
    metadata.made = QDateTime::fromString(object.value(QStringLiteral("made")).toString(), Qt::ISODateWithMs)
                        .toLocalTime();
    metadata.program = object.value(QStringLiteral("program")).toString();
    return metadata;
}

Unreadable::Unreadable(QString detail, bool atStart)
    : ds::Error(kCannotRead, std::move(detail)), m_atStart(atStart)
{
}

} // namespace vault
