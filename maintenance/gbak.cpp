#include "maintenance/gbak.h"

#include "lib/firebird/win1252.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace maint {

const QString kGbakName = QStringLiteral("gbak");
const QString kGbakNotFound = QStringLiteral("Gbak not found.");
const QString kToolOutput = QStringLiteral("stdout");
const QString kToolInput = QStringLiteral("stdin");

namespace {

const QString kFetchPassword = QStringLiteral("-fetch_password");
// Input written ahead of the tool: enough to keep it busy, little enough to keep memory small.
constexpr qint64 kInputAhead = 1024 * 1024;

bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The child's environment: the program's own, without a login the user may have set for the server's
// tools. The tool gets its user name on the command line and its password through a pipe.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.remove(QStringLiteral("ISC_USER"));
    return env;
}

QByteArray passwordLine(const QString& password)
{
    QByteArray bytes;
    try {
        bytes = fb::encodeWin1252(password); // as the program's own connection sends it
    } catch (const std::exception&) {
        bytes = password.toUtf8();
    }
    return bytes + '\n';
}

} // namespace

QString findGbak(const QString& programFolder)
{
    // Only where the program or the server's installation put it: the tool is handed the password.
    const QStringList places = {QDir(programFolder).absoluteFilePath(kGbakName),
                                QStringLiteral("/opt/firebird/bin/") + kGbakName,
                                QStringLiteral("/usr/bin/") + kGbakName};
    for (const QString& place : places)
        if (isProgram(place))
            return place;
    return {};
}

namespace {

QStringList gbakArguments(const QString& mode, const QString& user, const QString& from, const QString& to)
{
    return {mode, QStringLiteral("-v"), QStringLiteral("-user"), user, from, to};
}

// A pipe that holds the password line, its writing end already closed: the tool reads it to its end
// through /dev/fd/N. Both ends are closed on exec; the child opens its reading end for the tool alone.
class PasswordPipe
{
public:
    explicit PasswordPipe(const QByteArray& line)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_read = ends[0];
        // A password line is far smaller than a pipe's buffer: it never blocks.
        const bool whole = ::write(ends[1], line.constData(), std::size_t(line.size())) == line.size();
        ::close(ends[1]);
        if (!whole) {
            ::close(m_read);
            m_read = -1;
        }
    }
    ~PasswordPipe()
    {
        if (m_read >= 0)
            ::close(m_read);
    }
    PasswordPipe(const PasswordPipe&) = delete;
    PasswordPipe& operator=(const PasswordPipe&) = delete;
    int readEnd() const { return m_read; }

private:
    int m_read = -1;
};

} // namespace

QStringList backupArguments(const QString& user, const QString& database, const QString& file)
{
    return gbakArguments(QStringLiteral("-b"), user, database, file);
}

QStringList restoreArguments(const QString& user, const QString& database)
{
    return gbakArguments(QStringLiteral("-c"), user, kToolInput, database);
}

QStringList replaceArguments(const QString& user, const QString& database)
{
    return gbakArguments(QStringLiteral("-rep"), user, kToolInput, database);
}

QString GbakResult::message() const
{
    if (end == End::NotStarted)
        return startError;
    QStringList errors;
    QStringList lines;
    for (QString l : output.split(QLatin1Char('\n'))) {
        l = l.trimmed();
        if (l.startsWith(QLatin1String("gbak:")))
            l = l.mid(5).trimmed();
        if (l.isEmpty())
            continue;
        lines.append(l);
        if (l.contains(QLatin1String("ERROR"), Qt::CaseSensitive))
            errors.append(l);
    }
    if (!errors.isEmpty())
        return errors.join(QLatin1Char('\n'));
    if (end == End::Crashed)
        lines.append(QStringLiteral("%1 stopped unexpectedly.").arg(kGbakName));
    else if (end == End::Finished && exitCode != 0 && lines.isEmpty())
        lines.append(QStringLiteral("%1 ended with code %2.").arg(kGbakName).arg(exitCode));
    return lines.mid(qMax(0, lines.size() - 5)).join(QLatin1Char('\n'));
}

GbakRun::GbakRun(QString tool, QObject* parent) : QObject(parent), m_tool(std::move(tool)) {}

GbakResult GbakRun::run(const QStringList& arguments, const fb::Login& login, const GbakStreams& streams)
{
    QProcess process;
    m_pending.clear();
    m_output.clear();
    m_cancelled = false;
    m_inputEnded = false;
    m_streamError = nullptr;
    m_streams = &streams;
    GbakResult result;

    QByteArray password = passwordLine(login.password);
    const PasswordPipe passwordPipe(password);
    password.fill('\0');
    if (passwordPipe.readEnd() < 0) {
        result.startError = QStringLiteral("%1 could not be started: no pipe for its password.").arg(m_tool);
        return result;
    }
    const int passwordFd = passwordPipe.readEnd();
    QStringList switches{kFetchPassword, QStringLiteral("/dev/fd/%1").arg(passwordFd)};
    if (!login.role.isEmpty())
        switches = QStringList{QStringLiteral("-role"), login.role} + switches;
    process.setProgram(m_tool);
    process.setArguments(arguments.mid(0, 1) + switches + arguments.mid(1));
    process.setProcessEnvironment(childEnvironment());
    // The backup on the output leaves the tool's words to its errors channel.
    process.setProcessChannelMode(streams.output ? QProcess::SeparateChannels : QProcess::MergedChannels);
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, passwordFd] {
        // Files the tool writes (backups hold every child's file) are the user's alone. In a session of
        // its own, a Ctrl+C or a hang-up meant for the program does not reach the tool in the middle of
        // replacing the data: the program decides how it ends. Should the program itself be killed, the
        // tool goes with it, so that nothing goes on changing the data unwatched.
        ::umask(077);
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::fcntl(passwordFd, F_SETFD, 0); // the tool's, and only the tool's
    });
    if (streams.output) {
        connect(&process, &QProcess::readyReadStandardOutput, this, [this, &process] {
            const QByteArray piece = process.readAllStandardOutput();
            if (m_streamError || piece.isEmpty())
                return;
            try {
                m_streams->output(piece);
            } catch (...) {
                m_streamError = std::current_exception();
                streamFailed(process);
            }
        });
        connect(&process, &QProcess::readyReadStandardError, this,
                [this, &process] { readLines(process.readAllStandardError()); });
    } else {
        connect(&process, &QProcess::readyReadStandardOutput, this,
                [this, &process] { readLines(process.readAllStandardOutput()); });
    }
    connect(&process, &QProcess::bytesWritten, this, [this, &process] { feed(process); });

    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);

    m_process = &process;
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        m_process = nullptr;
        m_streams = nullptr;
        result.end = GbakResult::End::NotStarted;
        result.startError = QStringLiteral("%1 could not be started: %2").arg(m_tool, process.errorString());
        return result;
    }
    // Without a backup to read, the tool's input ends at once: a tool that asks for more (the next
    // volume of a cut-off backup) gets the end of its input and stops.
    feed(process);
    emit started(process.processId());

    // Whoever handled `started` may have let the tool's end through already.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // An event loop cannot run once the application is quitting: the tool's end is then awaited here,
    // never taken for granted, its input still fed.
    while (process.state() != QProcess::NotRunning) {
        feed(process);
        process.waitForFinished(100);
    }
    m_process = nullptr;
    if (streams.output && !m_streamError) {
        const QByteArray rest = process.readAllStandardOutput();
        if (!rest.isEmpty()) {
            try {
                streams.output(rest);
            } catch (...) {
                m_streamError = std::current_exception();
            }
        }
    }
    readLines(streams.output ? process.readAllStandardError() : process.readAllStandardOutput());
    if (!m_pending.isEmpty())
        emitLine(QString::fromLocal8Bit(std::exchange(m_pending, {})));
    m_streams = nullptr;
    if (m_streamError)
        std::rethrow_exception(std::exchange(m_streamError, nullptr));

    result.output = m_output;
    result.exitCode = process.exitCode();
    if (m_cancelled)
        result.end = GbakResult::End::Cancelled;
    else if (process.exitStatus() == QProcess::CrashExit)
        result.end = GbakResult::End::Crashed;
    else
        result.end = GbakResult::End::Finished;
    return result;
}

void GbakRun::feed(QProcess& process)
{
    if (m_inputEnded || m_streamError || !m_streams || process.state() != QProcess::Running)
        return;
    if (!m_streams->input) {
        m_inputEnded = true;
        process.closeWriteChannel();
        return;
    }
    try {
        while (process.bytesToWrite() < kInputAhead && process.state() == QProcess::Running) {
            const QByteArray piece = m_streams->input();
            if (piece.isEmpty()) {
                m_inputEnded = true;
                process.closeWriteChannel();
                return;
            }
            if (process.write(piece) < 0) {
                m_inputEnded = true; // the tool has stopped reading: its own words say why
                return;
            }
        }
    } catch (...) {
        m_streamError = std::current_exception();
        streamFailed(process);
    }
}

// What the tool was given or gave cannot go on: it is stopped before its input ends, so that it never
// takes a part of a backup for the whole.
void GbakRun::streamFailed(QProcess& process)
{
    m_inputEnded = true;
    if (process.state() != QProcess::NotRunning)
        process.kill();
}

void GbakRun::readLines(QByteArray chunk)
{
    m_output += QString::fromLocal8Bit(chunk);
    m_pending += chunk;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        emitLine(QString::fromLocal8Bit(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
}

void GbakRun::emitLine(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("gbak:")))
        text = text.mid(5).trimmed();
    if (!text.isEmpty())
        emit line(text);
}

void GbakRun::cancel()
{
    m_cancelled = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

} // namespace maint
