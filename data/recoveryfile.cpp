#include "data/recoveryfile.h"

#include "lib/dataset/error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

RecoveryFile::RecoveryFile(QString folder, const QString& database) : m_folder(std::move(folder))
{
    const QByteArray digest = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256);
    m_path = QDir(m_folder).filePath(
        QStringLiteral("unsaved-%1.json").arg(QString::fromLatin1(digest.toHex().left(16))));
}

QString RecoveryFile::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("recovery"));
}

bool RecoveryFile::exists() const
{
    return QFile::exists(m_path);
}

void RecoveryFile::write(const QJsonObject& content) const
{
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, kOwnerOnly | QFileDevice::ExeOwner))
        throw ds::Error(QStringLiteral("The folder %1 cannot be made.").arg(m_folder));
    if (exists())
        setAside(QStringLiteral(".earlier"));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(QJsonDocument(content).toJson()) < 0 || !file.commit())
        throw ds::Error(QStringLiteral("%1 cannot be written: %2").arg(m_path, file.errorString()));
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
    if (!document.isObject())
        throw ds::Error(QStringLiteral("%1 is damaged: it holds no rows.").arg(m_path));
    return document.object();
}

QString RecoveryFile::setAside(const QString& suffix) const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = m_path + suffix + QLatin1Char('-') + stamp;
    if (!QFile::rename(m_path, aside))
        throw ds::Error(QStringLiteral("%1 cannot be renamed to %2.").arg(m_path, aside));
    return aside;
}
