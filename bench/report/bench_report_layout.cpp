#include "lib/report/report.h"
#include "reports/report_catalog.h"
#include "tests/support/longtext.h"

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

// Session notes of `megabytes` million characters.
QString notesOf(int megabytes)
{
    return longNotes(qsizetype(megabytes) * 1'000'000);
}

// The session report of one session with long notes, laid out for a printer as the program does. Its
// counter `per_MB_x_1MB` is the time per MB over the time per MB of the 1 MB notes in the same run: about
// 1 at every size when the time grows in proportion to the text.
void layoutOfLongNotes(benchmark::State& state)
{
    static double msPerMbOfOne = 0;
    Template report = ludora::reports::loadReport(ludora::reports::ReportKind::Session);
    report.setText("MemoNome", "Maria Clara Souza");
    ReportTable sessions;
    sessions.append({{"ID", 7}, {"DATA", QDate(2019, 8, 14)}, {"OBSERVACOES", notesOf(int(state.range(0)))}});
    ReportTable toys;
    toys.append({{"BRINQUEDO", "Dolls"}});
    const DataSources sources{{"frxSessao", &sessions}, {"frxSessaoDet", &toys}};
    const LayoutOptions options{.bottomClearance = 10,
                                .continueAtFirstTop = true,
                                .continuationCaption = "Maria Clara Souza (15/07)",
                                .pageNumbers = true};
    if (state.range(0) == 1)
        layoutReport(report, sources, options); // fonts loaded before the figure the others are compared with
    qsizetype pages = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        BuiltReport built = layoutReport(report, sources, options);
        pages = built.pages.size();
        benchmark::DoNotOptimize(built);
    }
    const double msPerMb =
        double(timer.nsecsElapsed()) / 1e6 / double(state.iterations()) / double(state.range(0));
    if (state.range(0) == 1)
        msPerMbOfOne = msPerMb;
    state.counters["pages"] = double(pages);
    state.counters["ms_per_MB"] = msPerMb;
    if (msPerMbOfOne > 0)
        state.counters["per_MB_x_1MB"] = msPerMb / msPerMbOfOne;
}

} // namespace

BENCHMARK(layoutOfReferrals)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(layoutOfLongNotes)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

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
