/*
 * Reads a backup either as plain bytes in fixed pieces or, when its magic says it is encrypted, by
 * rebuilding the key from its header and opening each length-prefixed part with libsodium's
 * secretstream. The constructor only peeks at the magic. For an encrypted file, unlock must run
 * before next: it reads the header and the first part, which holds the time the backup was made.
 * next then gives out the contents in order up to the final-tagged part. m_part counts the parts
 * opened, for messages and to tell whether a failure came at the start.
 */
#include "vault/backupreader.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

namespace vault {

namespace {

constexpr qint64 kPlainPiece = 256 * 1024;

quint64 bigEndian(const QByteArray& bytes, int offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

} // namespace

QDateTime plainBackupMadeOn(const QString& path)
{
    // The tool's header holds the time of the backup as a C time text ("Wed Dec 16 21:45:30 2026"),
    // within its first few hundred bytes.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString head = QString::fromLatin1(f.read(1024));
    static const QRegularExpression stamp(
        QStringLiteral("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"));
    const QRegularExpressionMatch match = stamp.match(head);
    if (!match.hasMatch())
        return {};
    // A day of one digit is padded with a space, giving two spaces that simplified() collapses so
    // the d format matches; the C locale lets the English day and month names parse whatever the
    // user's locale.
    return QLocale::c().toDateTime(match.captured().simplified(), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
}

BackupReader::BackupReader(const QString& path) : m_path(path), m_file(path)
{
    requireSodium();
    if (!m_file.open(QIODevice::ReadOnly))
        throw ds::Error(QStringLiteral("The file %1 cannot be read.").arg(path), m_file.errorString());
    // peek leaves the file at its start, so unlock reads the magic again as the first 16 bytes of
    // the header.
    m_kind = kindOf(m_file.peek(kMagicSize));
    if (m_kind == FileKind::Plain)
        m_made = plainBackupMadeOn(path);
}

BackupReader::~BackupReader()
{
    sodium_memzero(&m_state, sizeof m_state);
}

QByteArray BackupReader::readExactly(qint64 size, const char* what)
{
    const QByteArray bytes = m_file.read(size);
    if (bytes.size() != size)
        throw Unreadable(QStringLiteral("The file ends within %1 (cut off at %2 bytes).")
                             .arg(QLatin1String(what))
                             .arg(m_file.size()),
                         m_part == 0);
    return bytes;
}

void BackupReader::unlock(BackupKey& key)
{
    if (m_kind == FileKind::Plain || m_unlocked)
        return;
    if (m_kind == FileKind::Damaged)
        throw Unreadable(QStringLiteral("Its first bytes are not those of a backup of Ludora."), true);
    const QByteArray header = readExactly(kHeaderSize, "its header");
    const quint64 version = bigEndian(header, kMagicSize, 2);
    if (version != kFormatVersion)
        throw Unreadable(QStringLiteral("Its format version is %1; this version of Ludora reads version %2. "
                                        "It was made by a newer version of Ludora, or changed.")
                             .arg(version)
                             .arg(kFormatVersion),
                         true);
    // Offsets follow the header layout: version at 16 and 17, algorithm at 18, a zero at 19,
    // operations at 20 to 27, memory at 28 to 35, salt at 36 to 51 and stream header at 52 to 75.
    // Limits are checked before any derivation is tried.
    const KeyLimits limits{bigEndian(header, 20, 8), bigEndian(header, 28, 8)};
    if (quint8(header[18]) != crypto_pwhash_ALG_ARGON2ID13 || header[19] != '\0' || !limits.acceptable())
        throw Unreadable(QStringLiteral("Its header names a key derivation this version does not use."),
                         true);
    const Secret& derived = key.derive(header.mid(36, BackupKey::kSaltSize), limits);
    const QByteArray streamHeader = header.mid(36 + int(BackupKey::kSaltSize));
    crypto_secretstream_xchacha20poly1305_init_pull(
        &m_state, reinterpret_cast<const unsigned char*>(streamHeader.constData()), derived.data());
    unsigned char tag = 0;
    // The whole header is the additional data of the first part, so a changed version, limit or
    // salt that passed the checks above still keeps that part from opening.
    const QByteArray first = pull(readExactly(4, "its first part"), header, tag);
    m_made = Metadata::fromJson(first).made;
    m_unlocked = true;
}

QByteArray BackupReader::pull(const QByteArray& lengthBytes, const QByteArray& additional, unsigned char& tag)
{
    const quint32 length = qFromBigEndian<quint32>(lengthBytes.constData());
    // The upper bound limits what a changed length can make the reader allocate to one largest
    // part plus the tag overhead.
    if (length < crypto_secretstream_xchacha20poly1305_ABYTES ||
        length > kLargestPart + crypto_secretstream_xchacha20poly1305_ABYTES)
        throw Unreadable(QStringLiteral("Part %1 has an impossible length.").arg(m_part + 1), m_part == 0);
    const QByteArray sealed = readExactly(length, "a part");
    QByteArray content(qsizetype(length - crypto_secretstream_xchacha20poly1305_ABYTES), Qt::Uninitialized);
    unsigned long long contentLength = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(
            &m_state, reinterpret_cast<unsigned char*>(content.data()), &contentLength, &tag,
            reinterpret_cast<const unsigned char*>(sealed.constData()), sealed.size(),
            reinterpret_cast<const unsigned char*>(additional.constData()),
            std::size_t(additional.size())) != 0)
        throw Unreadable(m_part == 0 ? QStringLiteral("Its first part does not open with this passphrase.")
                                     : QStringLiteral("Part %1 was changed.").arg(m_part + 1),
                         m_part == 0);
    // Counted only after a part opens, so m_part + 1 above names the part that failed, counting
    // from 1.
    ++m_part;
    content.resize(qsizetype(contentLength));
    return content;
}

QByteArray BackupReader::next()
{
    if (m_ended)
        return {};
    if (m_kind == FileKind::Plain) {
        QByteArray piece = m_file.read(kPlainPiece);
        if (piece.isEmpty())
            m_ended = true;
        return piece;
    }
    if (!m_unlocked)
        throw std::logic_error("BackupReader::next before unlock");
    for (;;) {
        const QByteArray lengthBytes = m_file.read(4);
        if (lengthBytes.size() != 4)
            throw Unreadable(QStringLiteral("The file ends before its final part (cut off at %1 bytes).")
                                 .arg(m_file.size()),
                             false);
        unsigned char tag = 0;
        // Data parts carry no additional data; only the first part is bound to the header.
        QByteArray content = pull(lengthBytes, {}, tag);
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            // Anything after the final part makes the file unreadable, even though every part
            // opened.
            if (!m_file.atEnd())
                throw Unreadable(QStringLiteral("Bytes follow its final part."), false);
            m_ended = true;
            if (content.isEmpty())
                return {};
        } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
            // pull has already raised m_part, so here it names this part counting from 1.
            throw Unreadable(QStringLiteral("Part %1 is of an unknown kind.").arg(m_part), false);
        }
        // Empty non-final parts are skipped, and the loop reads the next one.
        if (!content.isEmpty())
            return content;
    }
}

} // namespace vault
