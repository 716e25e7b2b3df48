#pragma once

#include <QJsonObject>
#include <QString>

// Where the rows an unattended close could not save are kept until the next start: one JSON file per
// database (named after a digest of its "host:path"), readable and writable by the user alone, in a
// folder only the user may enter.
class RecoveryFile
{
public:
    RecoveryFile(QString folder, const QString& database);

    // The user's own data folder for the program, where the files lie unless a test says otherwise.
    static QString defaultFolder();

    QString path() const { return m_path; }
    bool exists() const;
    // Writes the content whole or not at all. A file already there (rows not yet offered again) is first
    // set aside, never overwritten. Throws ds::Error with the reason.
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
