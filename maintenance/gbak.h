#pragma once

#include "lib/firebird/connection.h"

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// The database server's backup and restore tool, run as a child process with an argument list (never
// through a shell). The password reaches it through a pipe of its own that it inherits and reads as a
// file (-fetch_password /dev/fd/N): it is on no command line and in no environment, and its standard
// input and output are free for the backup itself, which the program encrypts as it comes and decrypts
// into the tool.
namespace maint {

// The tool's file name on this platform, and the text shown when it cannot be found.
extern const QString kGbakName;
extern const QString kGbakNotFound;

// The tool beside the program, else the Firebird installation's (not whatever the search path finds);
// empty when there is none.
QString findGbak(const QString& programFolder);

// The tool's name for its standard output and input in place of a file.
extern const QString kToolOutput;
extern const QString kToolInput;

// A backup of `database` (as the connection reaches it) onto the tool's standard output (or into a
// file); a restore from the tool's standard input into a new database, which must not exist yet; a
// restore from its input that replaces a database (refused by the server while anyone is attached to
// it). All with verbose output, which feeds the progress (on its errors channel while the backup
// takes its output).
QStringList backupArguments(const QString& user, const QString& database, const QString& file = kToolOutput);
QStringList restoreArguments(const QString& user, const QString& database);
QStringList replaceArguments(const QString& user, const QString& database);

// What the tool's standard output and input carry, when they carry a backup.
struct GbakStreams
{
    // Takes each piece of the backup the tool writes on its output. May throw: the tool is then
    // stopped, and the error thrown from GbakRun::run once it has ended.
    std::function<void(const QByteArray& piece)> output;
    // Gives the tool its input piece by piece; an empty piece ends it. May throw as `output` does.
    std::function<QByteArray()> input;
};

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

    // Rethrows what a stream threw, once the tool has ended.
    GbakResult run(const QStringList& arguments, const fb::Login& login, const GbakStreams& streams = {});
    void cancel();

signals:
    void started(qint64 pid);
    // Each line of the tool's output, without its "gbak:" prefix.
    void line(const QString& text);

private:
    void readLines(QByteArray chunk);
    void emitLine(QString text);
    void feed(QProcess& process);
    void streamFailed(QProcess& process);

    QString m_tool;
    QProcess* m_process = nullptr;
    const GbakStreams* m_streams = nullptr;
    QByteArray m_pending;
    QString m_output;
    bool m_cancelled = false;
    bool m_inputEnded = false;
    std::exception_ptr m_streamError;
};

} // namespace maint
