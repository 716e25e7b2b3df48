#pragma once

#include "vault/backupformat.h"

#include <sodium.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Reads a backup file for the tool, piece by piece: an encrypted backup decrypted, each part proven
// before any of it is given out; a plain backup of the tool (made before backups were encrypted) as
// it is.
namespace vault {

class BackupReader
{
public:
    // Throws ds::Error when the file cannot be opened.
    explicit BackupReader(const QString& path);
    ~BackupReader();
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    FileKind kind() const { return m_kind; }
    bool encrypted() const { return m_kind != FileKind::Plain; }
    // For an encrypted backup: derives the key from the header's salt and limits and opens the first
    // part. Throws Unreadable (atStart) for another passphrase or a changed header. Nothing to do for a
    // plain backup.
    void unlock(BackupKey& key);
    // When the backup was made: from the authenticated first part, or from the plain backup's own
    // header (invalid when it holds none).
    QDateTime made() const { return m_made; }
    // The next piece of the backup; empty once it is whole. Throws Unreadable when the file was cut off
    // or changed (and, from an encrypted file, gives out nothing of a part that is not proven).
    QByteArray next();

private:
    QByteArray readExactly(qint64 size, const char* what);
    QByteArray pull(const QByteArray& sealed, const QByteArray& additional, unsigned char& tag);

    QString m_path;
    QFile m_file;
    FileKind m_kind = FileKind::Plain;
    bool m_unlocked = false;
    bool m_ended = false;
    int m_part = 0;
    QDateTime m_made;
    crypto_secretstream_xchacha20poly1305_state m_state;
};

// When a plain backup of the tool was made, from its header; invalid when it holds none.
QDateTime plainBackupMadeOn(const QString& path);

} // namespace vault
