#pragma once

#include "vault/secret.h"

#include <QByteArray>

#include <map>
#include <memory>

// The key of the backups, derived from the practice's backup passphrase with Argon2id (libsodium's
// crypto_pwhash): a salt of each file's own and the cost limits it names, written in its header so
// that a later version of the program can read it whatever limits it uses itself.
namespace vault {

struct KeyLimits
{
    quint64 operations = 0;
    quint64 memory = 0; // bytes

    // What new backups use: libsodium's "moderate" limits (a second or so, 256 MiB).
    static KeyLimits forNewBackups();
    // Limits a file may name and still be read: a changed header must not make the program work for
    // hours or ask for more memory than a practice's computer has.
    bool acceptable() const;
    friend bool operator==(const KeyLimits&, const KeyLimits&) = default;
};

class BackupKey
{
public:
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kKeySize = 32;

    explicit BackupKey(Secret passphrase, KeyLimits limits = KeyLimits::forNewBackups());
    static std::shared_ptr<BackupKey> fromText(const QString& passphrase);

    // The salt and limits of the files this key writes: drawn once, so that every file written in one
    // run costs one derivation (each file still has a stream header of its own, drawn at random).
    const QByteArray& writeSalt() const { return m_writeSalt; }
    const KeyLimits& writeLimits() const { return m_writeLimits; }
    // The key for a salt and limits, derived once and kept for the life of this object.
    const Secret& derive(const QByteArray& salt, const KeyLimits& limits);
    bool samePassphrase(const BackupKey& other) const { return m_passphrase.sameAs(other.m_passphrase); }

private:
    Secret m_passphrase;
    KeyLimits m_writeLimits;
    QByteArray m_writeSalt;
    std::map<std::pair<QByteArray, std::pair<quint64, quint64>>, Secret> m_derived;
};

} // namespace vault
