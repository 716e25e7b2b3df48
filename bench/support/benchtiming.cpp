/*
 * Measures paired timings and prints them. timePair times caller work itself, dividing each
 * batch's steady-clock time by the batch size. timePairSelf instead takes the milliseconds that
 * each call reports. Both run each side once untimed, alternate program and floor sample by
 * sample, and reduce each side to its median. The print functions share one stdout stream, flush
 * after every line and append the one-minute load average read from /proc.
 */
#include "bench/support/benchtiming.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Returns -1 when the file cannot be opened; otherwise the first space-separated field, e.g.
    // "0.52 0.40 0.31 1/300 1234" gives 0.52.
    return file.readAll().split(' ').value(0).toDouble();
}

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Takes the vector by value, so sorting leaves the caller's copy untouched. An even count averages
// the middle two, e.g. {4,1,3,2} sorts to {1,2,3,4} and gives (2+3)/2 = 2.5; an empty vector gives
// 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Pair timePair(int samples, int batch, const std::function<void()>& program,
              const std::function<void()>& floor)
{
    auto sample = [batch](const std::function<void()>& work) {
        const double start = nowMs();
        for (int i = 0; i < batch; ++i)
            work();
        return (nowMs() - start) / batch;
    };
    // One untimed sample of each side first, so first-call costs such as caches and lazy setup
    // stay out of the medians.
    sample(program);
    sample(floor);
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    // Program and floor alternate within every round, so a change of machine load during the run
    // affects both sides alike.
    for (int s = 0; s < samples; ++s) {
        programTimes.push_back(sample(program));
        floorTimes.push_back(sample(floor));
    }
    return {median(programTimes), median(floorTimes)};
}

Pair timePairSelf(int samples, const std::function<double()>& program, const std::function<double()>& floor)
{
    program();
    floor();
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    for (int s = 0; s < samples; ++s) {
        programTimes.push_back(program());
        floorTimes.push_back(floor());
    }
    return {median(programTimes), median(floorTimes)};
}

namespace {

QTextStream& out()
{
    // Created on first use and reused by every print function.
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

void printTitle(const QString& title)
{
    // Underlines the title with one dash per character.
    out() << '\n' << title << '\n' << QString(title.size(), u'-') << '\n';
    out().flush();
}

void printFigure(const QString& figure, const Pair& pair, const QString& goal)
{
    out() << QStringLiteral("%1: %2 ms, floor %3 ms, ratio %4x%5 (load %6)\n")
                 .arg(figure)
                 .arg(pair.program, 0, 'f', 3)
                 .arg(pair.floor, 0, 'f', 3)
                 .arg(pair.ratio(), 0, 'f', 2)
                 .arg(goal.isEmpty() ? QString() : QStringLiteral(", goal %1").arg(goal))
                 .arg(loadAverage(), 0, 'f', 2);
    out().flush();
}

void printValue(const QString& figure, const QString& value, const QString& goal)
{
    out() << QStringLiteral("%1: %2%3 (load %4)\n")
                 .arg(figure, value, goal.isEmpty() ? QString() : QStringLiteral(", goal %1").arg(goal))
                 .arg(loadAverage(), 0, 'f', 2);
    out().flush();
}

} // namespace bench
