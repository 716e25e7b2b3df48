#include "lib/report/report.h"
#include "reports/report_catalog.h"

#include <QDate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace ludora::report;

namespace {

constexpr double goalMs = 200; // a 1,000-row referral report

ReportTable referrals(int count)
{
    ReportTable table;
    for (int i = 0; i < count; ++i)
        table.append({{"DATA", QDate(2008, 1, 1).addDays(i)},
                      {"INDICACAO", QStringLiteral("Speech therapist %1").arg(i + 1)},
                      {"OBSERVACOES",
                       i % 3 == 0 ? QStringLiteral("Call the family doctor first and ask for the last "
                                                   "hearing test; bring the school's report to the next "
                                                   "session.")
                                  : QStringLiteral("Contact the clinic.")}});
    return table;
}

void layoutOfReferrals(benchmark::State& state)
{
    Template report = ludora::reports::loadReport(ludora::reports::ReportKind::Referrals);
    report.setText("MemoID", "15/07");
    report.setText("MemoNome", "Maria Clara Souza");
    ReportTable rows = referrals(int(state.range(0)));
    const DataSources sources{{"frxIndicacao", &rows}};
    qsizetype pages = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        BuiltReport built = layoutReport(report, sources);
        pages = built.pages.size();
        benchmark::DoNotOptimize(built);
    }
    const double msPerRun = double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["pages"] = double(pages);
    state.counters["ratioToGoal"] = msPerRun / goalMs; // at most 1 is on goal
}

} // namespace

BENCHMARK(layoutOfReferrals)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
