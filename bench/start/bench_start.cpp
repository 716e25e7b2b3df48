// The start to the main window as a whole process, cold: a child process timed from its start to the
// main window's first paint (offscreen), against a floor process that attaches, fetches all patient
// rows and sorts them, in turns, at 10,000 and 50,000 patients; and the program's peak memory (VmHWM)
// with no patients, 10,000 and 50,000. The program logs in as a therapist's account the benchmark makes;
// run with the server administrator's login in the environment (scripts/common.sh load_credentials).
#include "bench/support/benchdatabase.h"
#include "bench/support/benchtiming.h"

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

struct ChildRun
{
    double ms = 0;
    double peakKb = 0;
};

// Starts `program` with `argument`, times it until it prints its line, reads the peak memory from that
// line and waits for the process to end.
ChildRun runChild(const QString& program, const QString& argument, char** env = environ)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const QByteArray path = program.toLocal8Bit();
    const QByteArray arg = argument.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()), nullptr};
    pid_t pid = 0;
    const double start = bench::nowMs();
    if (posix_spawn(&pid, path.constData(), &actions, nullptr, argv, env) != 0)
        throw std::runtime_error("cannot start " + path.toStdString());
    close(fds[1]);
    QByteArray line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        line.append(c);
    const double ms = bench::nowMs() - start;
    while (read(fds[0], &c, 1) == 1) {
    }
    close(fds[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (line.split(' ').size() != 2)
        throw std::runtime_error(path.toStdString() + " did not report (" + line.toStdString() + ")");
    return {ms, line.split(' ').value(1).toDouble()};
}

struct StartFigures
{
    bench::Pair time;
    double programPeakKb = 0;
    double floorPeakKb = 0;
};

// This process's environment with the login of `login` in place of the server's administrator.
class LoginEnvironment
{
public:
    explicit LoginEnvironment(const fb::Login& login)
    {
        for (char** e = environ; *e; ++e)
            if (!QByteArray(*e).startsWith("ISC_USER=") && !QByteArray(*e).startsWith("ISC_PASSWORD="))
                m_strings << QByteArray(*e);
        m_strings << "ISC_USER=" + login.user.toUtf8() << "ISC_PASSWORD=" + login.password.toUtf8();
        for (QByteArray& s : m_strings)
            m_pointers.push_back(s.data());
        m_pointers.push_back(nullptr);
    }
    char** get() { return m_pointers.data(); }

private:
    QList<QByteArray> m_strings;
    std::vector<char*> m_pointers;
};

StartFigures measureStart(const BenchDatabase& db, const fb::Login& login, int rounds)
{
    const QString folder = db.folder();
    LoginEnvironment programEnvironment(login);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString program = bin + QStringLiteral("/bench_start_program");
    const QString floor = bin + QStringLiteral("/bench_start_floor");
    runChild(program, folder, programEnvironment.get()); // the first start of each warms the file cache
    runChild(floor, folder);
    std::vector<double> programMs, floorMs, programKb, floorKb;
    for (int i = 0; i < rounds; ++i) {
        const ChildRun p = runChild(program, folder, programEnvironment.get());
        const ChildRun f = runChild(floor, folder);
        programMs.push_back(p.ms);
        programKb.push_back(p.peakKb);
        floorMs.push_back(f.ms);
        floorKb.push_back(f.peakKb);
    }
    return {
        {bench::median(programMs), bench::median(floorMs)}, bench::median(programKb), bench::median(floorKb)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const BenchDatabase empty = BenchDatabase::withPatients(0);
    const BenchDatabase tenThousand = BenchDatabase::withPatients(10000);
    const BenchDatabase fiftyThousand = BenchDatabase::withPatients(50000);

    // The program starts as a practice's therapist; the floor process attaches as the server's
    // administrator, and the same start as the server's administrator shows what a role costs.
    const fb::Login server{qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD"), {}};
    bench::printTitle(QStringLiteral("Start to the main window, whole process, cold"));
    const StartFigures none = measureStart(empty, empty.therapist(), 7);
    const StartFigures ten = measureStart(tenThousand, tenThousand.therapist(), 7);
    bench::printFigure(QStringLiteral("start at 10,000 patients"), ten.time, QStringLiteral("<= 1.25x"));
    const StartFigures tenAsServer = measureStart(tenThousand, server, 7);
    bench::printFigure(QStringLiteral("  the same as the server's administrator (no role)"),
                       tenAsServer.time);
    const StartFigures fifty = measureStart(fiftyThousand, fiftyThousand.therapist(), 7);
    bench::printFigure(QStringLiteral("start at 50,000 patients"), fifty.time, QStringLiteral("<= 1.25x"));
    bench::printFigure(QStringLiteral("start with no patients"), none.time);

    bench::printTitle(QStringLiteral("Peak memory (VmHWM), main window shown"));
    auto mb = [](double kb) { return QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB"); };
    auto perPatient = [&](const StartFigures& f, int patients) {
        return QString::number((f.programPeakKb - none.programPeakKb) * 1024.0 / patients / 1024.0, 'f', 2) +
               QStringLiteral(" KB a patient above the empty program");
    };
    bench::printValue(QStringLiteral("no patients"), mb(none.programPeakKb));
    bench::printValue(QStringLiteral("10,000 patients"),
                      mb(ten.programPeakKb) + QStringLiteral(", ") + perPatient(ten, 10000) +
                          QStringLiteral(" (floor process %1)").arg(mb(ten.floorPeakKb)),
                      QStringLiteral("<= 1 KB a patient"));
    bench::printValue(QStringLiteral("50,000 patients"),
                      mb(fifty.programPeakKb) + QStringLiteral(", ") + perPatient(fifty, 50000) +
                          QStringLiteral(" (floor process %1)").arg(mb(fifty.floorPeakKb)),
                      QStringLiteral("<= 1 KB a patient, <= 90 MB"));
    return 0;
}
