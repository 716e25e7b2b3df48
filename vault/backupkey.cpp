/*
 * Derives backup keys from a passphrase with libsodium's Argon2id. Each key it derives is kept,
 * looked up by salt and limits, so a file written and then verified with the same BackupKey costs
 * one derivation.
 */
#include "vault/backupkey.h"

#include <sodium.h>

#include <stdexcept>

namespace vault {

KeyLimits KeyLimits::forNewBackups()
{
    return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

bool KeyLimits::acceptable() const
{
    // Upper bounds: 16 operations and 2 GiB of memory (2 << 30 bytes).
    return operations >= crypto_pwhash_OPSLIMIT_MIN && operations <= 16 &&
           memory >= crypto_pwhash_MEMLIMIT_MIN && memory <= (quint64(2) << 30);
}

BackupKey::BackupKey(Secret passphrase, KeyLimits limits)
    : m_passphrase(std::move(passphrase)), m_writeLimits(limits)
{
    requireSodium();
    m_writeSalt.resize(qsizetype(kSaltSize));
    randombytes_buf(m_writeSalt.data(), kSaltSize);
}

std::shared_ptr<BackupKey> BackupKey::fromText(const QString& passphrase)
{
    return std::make_shared<BackupKey>(Secret::fromText(passphrase));
}

const Secret& BackupKey::derive(const QByteArray& salt, const KeyLimits& limits)
{
    // Checked here as well as by the reader, so a salt of the wrong size or out-of-range limits
    // never reach crypto_pwhash.
    if (salt.size() != qsizetype(kSaltSize) || !limits.acceptable())
        throw std::invalid_argument("salt or key limits out of range");
    const auto id = std::make_pair(salt, std::make_pair(limits.operations, limits.memory));
    const auto found = m_derived.find(id);
    if (found != m_derived.end())
        return found->second;
    Secret key(kKeySize);
    if (crypto_pwhash(key.data(), kKeySize, reinterpret_cast<const char*>(m_passphrase.data()),
                      m_passphrase.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
                      limits.operations, std::size_t(limits.memory), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("not enough memory to derive the backup key");
    // std::map keeps its elements in place as others are added, so the returned reference stays
    // valid for the life of this object.
    return m_derived.emplace(id, std::move(key)).first->second;
}

} // namespace vault
