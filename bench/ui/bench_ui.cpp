// The windows over 10,000 patients: from nothing to the main window shown (connection, patients, the
// first patient's details, the window built and painted), and the search dialog ready to type in.
// Run with QT_QPA_PLATFORM=offscreen.
#include "data/dmodule.h"
#include "tests/support/tempdatabase.h"
#include "tools/demodata.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"
#include "ui/unlocalizar.h"

#include <benchmark/benchmark.h>

#include <QTest>

#include <memory>

namespace {

struct Fixture
{
    std::unique_ptr<TempDatabase> db;

    static Fixture& instance()
    {
        // A function-local static built by an immediately invoked lambda: the costly creation and
        // demo fill run once, on the first instance() call, and every later benchmark reuses the
        // same database.
        static Fixture f = [] {
            Fixture made;
            made.db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
            fb::Connection c;
            c.attach(made.db->connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            options.sessionsPerPatient = 2;
            fillDemoData(c, options);
            return made;
        }();
        return f;
    }
};

void BM_StartToMainWindowShown(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    for (auto _ : state) {
        // A fresh data module and window each iteration, so the timed span runs from construction
        // until the window is exposed.
        Tdm dm(f.db->folder());
        TfrmTarn window(dm);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            state.SkipWithError("the window was not shown");
        // Closing is kept out of the timing, but destroying the window and module at the end of
        // the loop body still falls inside it.
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}

void BM_SearchDialogReady(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    // The module and its patient query are opened once, outside the loop. Only collecting the
    // names and building, filling and showing the dialog are timed.
    Tdm dm(f.db->folder());
    dm.qryPaciente.open();
    for (auto _ : state) {
        const QStringList names = dm.PatientNames();
        TfrmLocalizar dialog;
        dialog.SetPrompt(QStringLiteral("Name or ID:"));
        dialog.SetEntries(names);
        dialog.SelectIndex(names.indexOf(dm.qryPacienteNOME->asString()));
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            state.SkipWithError("the dialog was not shown");
    }
}

} // namespace

// A fixed ten iterations, since each one builds the whole main window. The search benchmark leaves
// its count to the library.
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchDialogReady)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TLudoraApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
