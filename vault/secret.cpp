/*
 * Holds secrets in libsodium's guarded allocations and wipes passphrase copies kept in Qt strings.
 */
#include "vault/secret.h"

#include <sodium.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace vault {

void requireSodium()
{
    // sodium_init runs once; its result is kept, and a negative one makes every later call throw
    // too.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

Secret::Secret(std::size_t size) : m_size(size)
{
    requireSodium();
    // A zero-size secret allocates nothing and keeps a null pointer.
    if (size == 0)
        return;
    m_data = static_cast<unsigned char*>(sodium_malloc(size));
    if (!m_data)
        throw std::bad_alloc();
}

Secret Secret::fromText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    Secret secret(std::size_t(utf8.size()));
    if (!utf8.isEmpty())
        std::copy(utf8.cbegin(), utf8.cend(), reinterpret_cast<char*>(secret.m_data));
    // The UTF-8 copy is zeroed once the guarded memory holds it.
    wipe(utf8);
    return secret;
}

Secret::~Secret()
{
    if (m_data)
        sodium_free(m_data); // wipes before it frees
}

Secret::Secret(Secret&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

Secret& Secret::operator=(Secret&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            sodium_free(m_data);
        // The source is left empty, so its destructor frees nothing.
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool Secret::sameAs(const Secret& other) const
{
    if (m_size != other.m_size)
        return false;
    // Differing sizes give false at once; two empty secrets are equal without reading their null
    // pointers.
    return m_size == 0 || sodium_memcmp(m_data, other.m_data, m_size) == 0;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString& text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace vault
