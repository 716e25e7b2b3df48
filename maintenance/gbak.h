#pragma once

#include "lib/firebird/connection.h"

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The database server's backup and restore tool, run as a child process with an argument list (never
// through a shell). The password reaches it on its standard input, which is closed right after: it is
// on no command line and in no environment.
namespace maint {

// The tool's file name on this platform, and the text shown when it cannot be found.
extern const QString kGbakName;
extern const QString kGbakNotFound;

// The tool beside the program, else the Firebird installation's (not whatever the search path finds);
// empty when there is none.
QString findGbak(const QString& programFolder);

// When a backup file of the tool was made, read from its header; invalid when it holds none.
QDateTime backupMadeOn(const QString& file);

// A backup of `database` (as the connection reaches it) into `file`; a restore of `file` into a new
// database, which must not exist yet; a restore of `file` that replaces a database (refused by the
// server while anyone is attached to it). All with verbose output, which feeds the progress.
QStringList backupArguments(const QString& user, const QString& database, const QString& file);
QStringList restoreArguments(const QString& user, const QString& file, const QString& database);
QStringList replaceArguments(const QString& user, const QString& file, const QString& database);

struct GbakResult
{
    enum class End
    {
        Finished,
        NotStarted,
        Crashed,
        Cancelled
    };
    End end = End::NotStarted;
    int exitCode = -1;
    QString output; // everything the tool wrote, standard output and errors together
    QString startError;

    bool succeeded() const { return end == End::Finished && exitCode == 0; }
    // What went wrong in the tool's own words: its error lines, else the end of its output.
    QString message() const;
};

// One run of the tool. The caller's thread keeps handling its events while the tool runs (windows
// repaint); `cancel` stops the tool.
class GbakRun : public QObject
{
    Q_OBJECT

public:
    explicit GbakRun(QString tool, QObject* parent = nullptr);

    GbakResult run(const QStringList& arguments, const fb::Login& login);
    void cancel();

signals:
    void started(qint64 pid);
    // Each line of the tool's output, without its "gbak:" prefix.
    void line(const QString& text);

private:
    void readOutput(QProcess& process);
    void emitLine(QString text);

    QString m_tool;
    QProcess* m_process = nullptr;
    QByteArray m_pending;
    QString m_output;
    bool m_cancelled = false;
};

} // namespace maint
