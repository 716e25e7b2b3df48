#pragma once

#include "lib/dataset/error.h"
#include "vault/backupkey.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The file of an encrypted backup. A header of the program's own, in the clear:
//
//   magic "\x89LUDORA-BACKUP\r\n" (16 bytes), format version (2 bytes, big-endian), key derivation
//   algorithm (1 byte, 2: Argon2id), 1 byte zero, Argon2id operations and memory limits (8 bytes each,
//   big-endian), salt (16 bytes), libsodium secretstream header (24 bytes)
//
// then the stream of parts, each its length (4 bytes, big-endian) and the part as
// crypto_secretstream_xchacha20poly1305 sealed it. The first part holds what is known of the backup
// (when it was made), authenticated together with the header; the others hold the tool's backup as it
// came, the last of them, which holds its last bytes, tagged as the final part. A wrong passphrase, a
// changed byte anywhere, parts missing, reordered or cut off, or bytes after the final part make the
// file unreadable: nothing of it is given out before the part that holds it is proven.
namespace vault {

inline constexpr char kMagic[] = "\x89LUDORA-BACKUP\r\n";
inline constexpr int kMagicSize = 16;
inline constexpr quint16 kFormatVersion = 1;
inline constexpr int kHeaderSize = 76;
// The size of a part's content as this version writes it, and the largest a reader takes.
inline constexpr int kPartSize = 256 * 1024;
inline constexpr int kLargestPart = 1024 * 1024;

extern const QString kCannotRead;

// What the first bytes of a file say it is.
enum class FileKind
{
    Encrypted, // the program's encrypted backup
    Damaged,   // the magic of one, with a few bytes changed
    Plain      // anything else: the tool's own backup, from before backups were encrypted (or no backup)
};
FileKind kindOf(const QByteArray& firstBytes);
FileKind kindOfFile(const QString& path);

// What the first, authenticated part says.
struct Metadata
{
    QDateTime made;
    QString program;
    QByteArray toJson() const;
    static Metadata fromJson(const QByteArray& json);
};

// An encrypted backup that cannot be read with the key given, or that was changed after it was made.
class Unreadable : public ds::Error
{
public:
    // `atStart`: its first part does not open: most likely another passphrase.
    Unreadable(QString detail, bool atStart);
    bool atStart() const { return m_atStart; }

private:
    bool m_atStart;
};

} // namespace vault
