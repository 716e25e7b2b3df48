/*
 * Holds the practice's backup key for this run, looked for in order: a key already held (from a
 * passphrase file given with useFile, or from an earlier read), then the secret store, then the
 * window's ask callback. setStore and forget drop the held key, so the next request reads the
 * store again. A passphrase read from the file, the store or the answer is wiped once the key is
 * made from it.
 */
#include "vault/passphrase.h"

#include "lib/dataset/error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vault {

namespace {

const QString kKeyringKey = QStringLiteral("backup passphrase");

} // namespace

const QString Passphrases::kKeyringService = QStringLiteral("Ludora backup");

Passphrases& Passphrases::instance()
{
    static Passphrases passphrases;
    return passphrases;
}

void Passphrases::setStore(std::unique_ptr<SecretStore> store)
{
    m_store = std::move(store);
    // Dropped so that the next practiceKey reads the new store rather than returning a key from
    // the old one.
    forget();
}

SecretStore& Passphrases::store()
{
    // The system keyring is opened only on first use, and only when no store was set before.
    if (!m_store)
        m_store = systemKeyring(kKeyringService);
    return *m_store;
}

void Passphrases::forget()
{
    m_practice.reset();
    m_fromFile = false;
}

QString Passphrases::readPassphraseFile(const QString& path)
{
    // Opened first, then looked at: what is checked is what is read.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // O_NOFOLLOW makes a symbolic link fail here, and O_NONBLOCK keeps a FIFO from blocking the
    // open; the fstat below then rejects anything not regular.
    if (fd < 0)
        throw ds::Error(QStringLiteral("The passphrase file %1 cannot be read: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    // The QFile takes the descriptor and closes it when it goes, so each throw below still closes
    // it.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw ds::Error(QStringLiteral("The passphrase file %1 is not a regular file.").arg(path));
    // Any group or other permission bit, even read-only (0640), is refused.
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        throw ds::Error(
            QStringLiteral("The passphrase file %1 may be read by others: it must belong to the user "
                           "running Ludora and be that user's alone (chmod 600).")
                .arg(path));
    // At most 4096 bytes are read; the UTF-8 bytes are wiped once converted.
    QByteArray content = file.read(4096);
    QString passphrase = QString::fromUtf8(content);
    wipe(content);
    // One line: the end of the line is not part of it.
    while (passphrase.endsWith(u'\n') || passphrase.endsWith(u'\r'))
        passphrase.chop(1);
    if (passphrase.isEmpty())
        throw ds::Error(QStringLiteral("The passphrase file %1 holds no passphrase.").arg(path));
    return passphrase;
}

void Passphrases::useFile(const QString& path)
{
    QString passphrase = readPassphraseFile(path);
    m_practice = BackupKey::fromText(passphrase);
    wipe(passphrase);
    m_fromFile = true;
}

std::shared_ptr<BackupKey> Passphrases::practiceKey()
{
    if (m_practice)
        return m_practice;
    std::optional<QString> kept = store().read(kKeyringKey);
    // An empty value in the store counts as no passphrase.
    if (!kept || kept->isEmpty())
        return nullptr;
    m_practice = BackupKey::fromText(*kept);
    wipe(*kept);
    return m_practice;
}

std::shared_ptr<BackupKey> Passphrases::practiceKeyOrAsk(const QString& why)
{
    if (std::shared_ptr<BackupKey> key = practiceKey())
        return key;
    return ask(why, true);
}

std::shared_ptr<BackupKey> Passphrases::ask(const QString& why, bool offerToKeep)
{
    if (!m_ask)
        return nullptr;
    std::optional<Answer> answer = m_ask({why, offerToKeep});
    if (!answer || answer->passphrase.isEmpty())
        return nullptr;
    std::shared_ptr<BackupKey> key = BackupKey::fromText(answer->passphrase);
    // The key becomes the practice's only when the store took it; otherwise it is returned for
    // this one use.
    if (offerToKeep && answer->keep) {
        QString error;
        if (store().write(kKeyringKey, answer->passphrase, error))
            m_practice = key;
    }
    wipe(answer->passphrase);
    return key;
}

void Passphrases::keep(const QString& passphrase)
{
    QString error;
    if (!store().write(kKeyringKey, passphrase, error))
        throw ds::Error(QStringLiteral("The passphrase could not be kept in this computer's keyring, so it "
                                       "was not set."),
                        error);
    // Set only after the store write succeeded, so a failure keeps the key held before.
    m_practice = BackupKey::fromText(passphrase);
    m_fromFile = false;
}

QString Passphrases::weakness(const QString& passphrase)
{
    // Counted after trimming, in UTF-16 units: padding spaces do not make a short passphrase long
    // enough.
    if (passphrase.trimmed().size() < kMinimumLength)
        return QStringLiteral("The passphrase must have at least %1 characters.").arg(kMinimumLength);
    return {};
}

} // namespace vault
