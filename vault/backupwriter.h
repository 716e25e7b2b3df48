#pragma once

#include "vault/backupformat.h"

#include <sodium.h>

#include <QByteArray>
#include <QString>

// Writes an encrypted backup as the tool's backup comes: nothing of it in the clear ever reaches the
// disk. The file is new (never one that exists) and the user's alone (0600); one that is not finished
// is removed when the writer goes.
namespace vault {

class BackupWriter
{
public:
    // Throws ds::Error when the file cannot be made.
    BackupWriter(const QString& path, BackupKey& key, const Metadata& metadata);
    ~BackupWriter();
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // Throws ds::Error with the system's reason (a full disk, a stick pulled out) when the file cannot
    // take it.
    void write(const char* data, qsizetype size);
    // Seals the final part and makes the file durable. Throws ds::Error as write does.
    void finish();
    // Bytes written to the file so far.
    qint64 written() const { return m_written; }

private:
    void start(BackupKey& key, const Metadata& metadata);
    void seal(const QByteArray& content, unsigned char tag, const QByteArray& additional = {});
    void put(const char* data, qsizetype size);
    [[noreturn]] void fail(int error);

    QString m_path;
    int m_fd = -1;
    bool m_finished = false;
    qint64 m_written = 0;
    crypto_secretstream_xchacha20poly1305_state m_state;
    QByteArray m_pending; // the newest content, held back so that the final part holds the last bytes
    QByteArray m_sealed;
};

} // namespace vault
