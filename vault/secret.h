#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Secrets (a passphrase, a key derived from it) in memory that libsodium keeps out of swap and core
// dumps and wipes when it is given back. Moved, never copied.
namespace vault {

// libsodium made ready for use; throws std::runtime_error when it cannot be.
void requireSodium();

class Secret
{
public:
    Secret() = default;
    explicit Secret(std::size_t size);
    // The text as UTF-8; the caller's copy is the caller's to wipe.
    static Secret fromText(const QString& text);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Equal contents, compared in a time that does not tell where they differ.
    bool sameAs(const Secret& other) const;

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Overwrites a byte array's contents (a passphrase read from a file or typed) before it is let go.
void wipe(QByteArray& bytes);
void wipe(QString& text);

} // namespace vault
