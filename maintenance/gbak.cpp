#include "maintenance/gbak.h"

#include "lib/firebird/win1252.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace maint {

const QString kGbakName = QStringLiteral("gbak");
const QString kGbakNotFound = QStringLiteral("Gbak not found.");

namespace {

const QString kFetchPassword = QStringLiteral("-fetch_password");
const QString kStdin = QStringLiteral("stdin");

bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The child's environment: the program's own, without a login the user may have set for the server's
// tools. The tool gets its user name on the command line and its password on its input.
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

QDateTime backupMadeOn(const QString& file)
{
    // The tool's header holds the time of the backup as a C time text ("Wed Dec 16 21:45:30 2026"),
    // within its first few hundred bytes.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString head = QString::fromLatin1(f.read(1024));
    static const QRegularExpression stamp(
        QStringLiteral("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"));
    const QRegularExpressionMatch match = stamp.match(head);
    if (!match.hasMatch())
        return {};
    return QLocale::c().toDateTime(match.captured().simplified(), QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
}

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
    return {mode, QStringLiteral("-v"), QStringLiteral("-user"), user, kFetchPassword, kStdin, from, to};
}

} // namespace

QStringList backupArguments(const QString& user, const QString& database, const QString& file)
{
    return gbakArguments(QStringLiteral("-b"), user, database, file);
}

QStringList restoreArguments(const QString& user, const QString& file, const QString& database)
{
    return gbakArguments(QStringLiteral("-c"), user, file, database);
}

QStringList replaceArguments(const QString& user, const QString& file, const QString& database)
{
    return gbakArguments(QStringLiteral("-rep"), user, file, database);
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

GbakResult GbakRun::run(const QStringList& arguments, const fb::Login& login)
{
    QProcess process;
    m_pending.clear();
    m_output.clear();
    m_cancelled = false;
    process.setProgram(m_tool);
    QStringList withRole = arguments;
    if (!login.role.isEmpty())
        withRole = withRole.mid(0, 1) + QStringList{QStringLiteral("-role"), login.role} + withRole.mid(1);
    process.setArguments(withRole);
    process.setProcessEnvironment(childEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Files the tool writes (backups hold every child's file) are the user's alone. In a session of
        // its own, a Ctrl+C or a hang-up meant for the program does not reach the tool in the middle of
        // replacing the data: the program decides how it ends. Should the program itself be killed, the
        // tool goes with it, so that nothing goes on changing the data unwatched.
        ::umask(077);
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    connect(&process, &QProcess::readyReadStandardOutput, this, [this, &process] { readOutput(process); });

    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);

    GbakResult result;
    m_process = &process;
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        m_process = nullptr;
        result.end = GbakResult::End::NotStarted;
        result.startError = QStringLiteral("%1 could not be started: %2").arg(m_tool, process.errorString());
        return result;
    }
    // The tool reads one line for the password. Its input is closed at once: a tool that asks for more
    // (the next volume of a cut-off backup) gets the end of its input and stops.
    process.write(passwordLine(login.password));
    process.closeWriteChannel();
    emit started(process.processId());

    // Whoever handled `started` may have let the tool's end through already.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // An event loop cannot run once the application is quitting: the tool's end is then awaited here,
    // never taken for granted.
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
    m_process = nullptr;
    readOutput(process);
    if (!m_pending.isEmpty())
        emitLine(QString::fromLocal8Bit(std::exchange(m_pending, {})));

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

void GbakRun::readOutput(QProcess& process)
{
    const QByteArray chunk = process.readAll();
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
