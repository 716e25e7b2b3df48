#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Where the rows an unattended close could not save are kept until the next start: one JSON file per
// database (named after a digest of what identifies it), readable and writable by the user alone, in
// a folder only the user may enter.
class RecoveryFile
{
public:
    // `key`: what identifies the database (the server's own answer; files written before that are keyed
    // by the "host:path" the program was given).
    RecoveryFile(QString folder, const QString& key);

    // The user's own data folder for the program, where the files lie unless a test says otherwise.
    static QString defaultFolder();
    // Every recovery file waiting in `folder` (files set aside excluded), whatever its database.
    static QStringList waitingIn(const QString& folder);
    // Says that unsaved changes are lost and why, on standard error and in the system journal; never
    // with the changes themselves.
    static void reportLoss(const QString& why);

    QString path() const { return m_path; }
    bool exists() const;
    // Writes the content whole or not at all: the file gets its name only once every byte is on the
    // disk, and a file already there (rows not yet offered again) is set aside only then, never
    // overwritten. Throws ds::Error with the reason.
    void write(const QJsonObject& content) const;
    // Throws ds::Error when the file cannot be read or is not a recovery file's JSON.
    QJsonObject read() const;
    // Renames the file to one beside it ending in `suffix` and the time, and returns its new path.
    // Throws ds::Error when the rename fails.
    QString setAside(const QString& suffix) const;

private:
    QString m_folder;
    QString m_path;
};
