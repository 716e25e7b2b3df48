#pragma once

#include <QString>

#include <functional>
#include <vector>

// Timing for benchmarks that print their figure as a ratio to a floor measured in the same run. The
// program's work and the floor's run in turns, so that a change of load on the machine meets both.
namespace bench {

// The one-minute load average, as the system reports it.
double loadAverage();

struct Pair
{
    double program = 0; // median milliseconds of one run
    double floor = 0;
    double ratio() const { return floor > 0 ? program / floor : 0; }
};

// Runs `program` and `floor` in turns, `batch` times each per sample, after one untimed sample each;
// the medians of `samples` samples, per run.
Pair timePair(int samples, int batch, const std::function<void()>& program,
              const std::function<void()>& floor);

// The same, for work that times itself (leaving out what it has to set up first): each call returns
// the milliseconds of one run.
Pair timePairSelf(int samples, const std::function<double()>& program, const std::function<double()>& floor);

// The process's peak memory (VmHWM) in kB.
qint64 peakMemoryKb();

// Milliseconds since some fixed moment.
double nowMs();
double median(std::vector<double> values);

// One figure: what was measured, its time, the floor's, the ratio, the goal and the load average.
void printFigure(const QString& figure, const Pair& pair, const QString& goal = QString());
void printValue(const QString& figure, const QString& value, const QString& goal = QString());
void printTitle(const QString& title);

} // namespace bench
