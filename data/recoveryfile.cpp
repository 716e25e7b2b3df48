/*
 * Keeps rows that could not be saved in one JSON file per database. Each file is named after the
 * first 16 hex digits of the SHA-256 of the key and lies in a folder that write() restricts to the
 * owner. write() builds the whole file through QSaveFile under a temporary name, syncs it, moves
 * any file already there aside and only then commits; read() parses it back. setAside() adds a
 * suffix and a timestamp, so the name no longer ends in .json and waitingIn() stops listing it.
 * Failures are thrown as ds::Error with their reason.
 */
#include "data/recoveryfile.h"

#include "lib/dataset/error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

RecoveryFile::RecoveryFile(QString folder, const QString& key) : m_folder(std::move(folder))
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    // The same key always gives the same name, so a later start finds the file again; 16 hex
    // digits are the digest's first 8 bytes.
    m_path = QDir(m_folder).filePath(
        QStringLiteral("unsaved-%1.json").arg(QString::fromLatin1(digest.toHex().left(16))));
}

QString RecoveryFile::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("recovery"));
}

QStringList RecoveryFile::waitingIn(const QString& folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("unsaved-*.json")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

void RecoveryFile::reportLoss(const QString& why)
{
    const QByteArray text = QStringLiteral("Ludora could not keep the unsaved changes: %1").arg(why).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    openlog("ludora", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", text.constData());
    closelog();
}

bool RecoveryFile::exists() const
{
    return QFile::exists(m_path);
}

void RecoveryFile::write(const QJsonObject& content) const
{
    // The mode is set even on a folder that already existed, so each write narrows it again;
    // ExeOwner is what lets the owner enter it.
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, kOwnerOnly | QFileDevice::ExeOwner))
        throw ds::Error(QStringLiteral("The folder %1 cannot be made.").arg(m_folder));
    const QByteArray bytes = QJsonDocument(content).toJson();
    QSaveFile file(m_path);
    // A write held in the buffer fails only when flushed, and commit() alone would give the name to a
    // short file; a disk that takes the bytes but cannot keep them says so at the sync.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        // A failed fsync leaves QSaveFile without an error of its own, so the reason then comes
        // from errno.
        const QString why = file.error() != QFileDevice::NoError
                                ? file.errorString()
                                : QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        throw ds::Error(QStringLiteral("%1 cannot be written: %2").arg(m_path, why));
    }
    // The earlier file is set aside only once the new bytes are synced, so any failure above
    // leaves it under its name; if setAside throws, the uncommitted QSaveFile discards its
    // temporary when destroyed.
    const QString earlier = exists() ? setAside(QStringLiteral(".earlier")) : QString();
    if (!file.commit()) {
        // Moving the earlier file back leaves the folder as it was before the call.
        if (!earlier.isEmpty())
            QFile::rename(earlier, m_path);
        throw ds::Error(QStringLiteral("%1 cannot be written: %2").arg(m_path, file.errorString()));
    }
}

QJsonObject RecoveryFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ds::Error(QStringLiteral("%1 cannot be read: %2").arg(m_path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ds::Error(QStringLiteral("%1 is damaged: %2").arg(m_path, error.errorString()));
    // Well-formed JSON that is an array or a scalar is refused too.
    if (!document.isObject())
        throw ds::Error(QStringLiteral("%1 is damaged: it holds no rows.").arg(m_path));
    return document.object();
}

QString RecoveryFile::setAside(const QString& suffix) const
{
    // Milliseconds in the stamp keep two files set aside within the same second apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = m_path + suffix + QLatin1Char('-') + stamp;
    if (!QFile::rename(m_path, aside))
        throw ds::Error(QStringLiteral("%1 cannot be renamed to %2.").arg(m_path, aside));
    return aside;
}
