/*
 * Writes an encrypted backup with libsodium's secretstream. The constructor creates the file and
 * writes the header and the sealed metadata part. write seals whole parts as data arrives and
 * holds back the rest. finish seals what is held as the final part, syncs and closes. Each part is
 * written as its sealed length, big-endian, then the sealed bytes; a writer destroyed before
 * finish succeeds removes its file.
 */
#include "vault/backupwriter.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vault {

namespace {

void appendBigEndian(QByteArray& bytes, quint64 value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

} // namespace

BackupWriter::BackupWriter(const QString& path, BackupKey& key, const Metadata& metadata) : m_path(path)
{
    requireSodium();
    // O_EXCL never overwrites an existing file, and 0600 leaves the new file readable by its owner
    // only.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0)
        fail(errno);
    try {
        // The destructor does not run when the constructor throws, so the file is closed and
        // removed here.
        start(key, metadata);
    } catch (...) {
        ::close(m_fd);
        QFile::remove(m_path);
        throw;
    }
}

void BackupWriter::start(BackupKey& key, const Metadata& metadata)
{
    const Secret& derived = key.derive(key.writeSalt(), key.writeLimits());
    QByteArray header(kMagic, kMagicSize);
    appendBigEndian(header, kFormatVersion, 2);
    header.append(char(crypto_pwhash_ALG_ARGON2ID13));
    header.append('\0');
    appendBigEndian(header, key.writeLimits().operations, 8);
    appendBigEndian(header, key.writeLimits().memory, 8);
    header.append(key.writeSalt());
    QByteArray streamHeader(crypto_secretstream_xchacha20poly1305_HEADERBYTES, '\0');
    crypto_secretstream_xchacha20poly1305_init_push(
        &m_state, reinterpret_cast<unsigned char*>(streamHeader.data()), derived.data());
    header.append(streamHeader);
    // 16 + 2 + 1 + 1 + 8 + 8 + 16 + 24 bytes make the 76 of kHeaderSize.
    Q_ASSERT(header.size() == kHeaderSize);
    put(header.constData(), header.size());
    // The header is the additional data of the metadata part, as the reader expects.
    seal(metadata.toJson(), crypto_secretstream_xchacha20poly1305_TAG_MESSAGE, header);
    m_pending.reserve(kPartSize * 2);
}

BackupWriter::~BackupWriter()
{
    sodium_memzero(&m_state, sizeof m_state);
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_finished)
        QFile::remove(m_path);
}

void BackupWriter::write(const char* data, qsizetype size)
{
    m_pending.append(data, size);
    // Whole parts go as they fill, as long as something stays held back for the final one.
    qsizetype offset = 0;
    // Strictly greater, so whenever anything was written some bytes stay held back: 600 KiB
    // pending seals two 256 KiB parts and keeps 88 KiB, and exactly 512 KiB seals one and keeps
    // 256 KiB.
    while (m_pending.size() - offset > kPartSize) {
        // Parts are sealed from m_pending without copying, and the sealed bytes are removed once,
        // after the loop.
        seal(QByteArray::fromRawData(m_pending.constData() + offset, kPartSize),
             crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        offset += kPartSize;
    }
    if (offset > 0)
        m_pending.remove(0, offset);
}

void BackupWriter::finish()
{
    seal(m_pending, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    m_pending.clear();
    // EINVAL, a descriptor that does not support syncing, is let pass.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        fail(errno);
    const int fd = m_fd;
    // Cleared before close so the destructor never closes it a second time, even when close fails;
    // m_finished is set only afterwards, so a failed finish still removes the file.
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    m_finished = true;
}

void BackupWriter::seal(const QByteArray& content, unsigned char tag, const QByteArray& additional)
{
    const qsizetype sealedSize = content.size() + qsizetype(crypto_secretstream_xchacha20poly1305_ABYTES);
    m_sealed.resize(4 + sealedSize);
    qToBigEndian(quint32(sealedSize), m_sealed.data());
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(
        &m_state, reinterpret_cast<unsigned char*>(m_sealed.data() + 4), &length,
        reinterpret_cast<const unsigned char*>(content.constData()), std::size_t(content.size()),
        reinterpret_cast<const unsigned char*>(additional.constData()), std::size_t(additional.size()), tag);
    put(m_sealed.constData(), m_sealed.size());
}

void BackupWriter::put(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, std::size_t(size));
        if (n < 0) {
            // Interrupted writes are retried, and short writes continue from where they stopped.
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += n;
        size -= n;
        m_written += n;
    }
}

void BackupWriter::fail(int error)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    // Always throws; a full disk or quota gets its own message.
    if (error == ENOSPC || error == EDQUOT)
        throw ds::Error(QStringLiteral("The disk ran out of room for the backup."),
                        QStringLiteral("%1: %2").arg(m_path, reason));
    throw ds::Error(QStringLiteral("The backup could not be written to %1.").arg(m_path), reason);
}

} // namespace vault
