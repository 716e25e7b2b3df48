// Costs of the data layer against the local server, to be read as ratios to one prepared select round
// trip (BM_PreparedRoundTrip) measured in the same run.
#include "data/dmodule.h"
#include "tests/support/tempdatabase.h"
#include "tools/demodata.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

// The data module's connection, for a dataset of the benchmark's own on it.
class TdmAccess
{
public:
    static ds::Database& connection(Tdm& dm) { return dm.ZConnection1; }
};

namespace {

struct Fixture
{
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Connection> connection;

    static Fixture& instance()
    {
        static Fixture f = [] {
            Fixture made;
            made.db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
            made.connection = std::make_unique<fb::Connection>();
            made.connection->attach(made.db->connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            options.sessionsPerPatient = 0;
            fillDemoData(*made.connection, options);
            return made;
        }();
        return f;
    }
};

void BM_PreparedRoundTrip(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.select("select NOME from PACIENTE where ID = :ID", {{"ID", 17}}));
}

void BM_FreshPrepareRoundTrip(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    int n = 0;
    for (auto _ : state) {
        // A new text each time defeats the statement cache.
        const QString sql = QStringLiteral("select NOME from PACIENTE where ID = :ID /* %1 */").arg(++n);
        benchmark::DoNotOptimize(c.select(sql, {{"ID", 17}}));
    }
}

void BM_GeneratorDraw(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(c.nextValue("GERADOR"));
}

void BM_ConnectWithUpgradeCheck(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    Tdm dm(f.db->folder());
    for (auto _ : state) {
        dm.Connect();
        state.PauseTiming();
        dm.Disconnect();
        state.ResumeTiming();
    }
}

void BM_OpenTenThousandRowsSorted(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    Tdm dm(f.db->folder());
    ds::DataSet patients(QStringLiteral("patients"), TdmAccess::connection(dm));
    patients.setSelectSql(QStringLiteral("select * from PACIENTE"));
    patients.setSortFields({QStringLiteral("NOME")});
    dm.Connect();
    for (auto _ : state) {
        patients.open();
        state.PauseTiming();
        patients.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = 10000;
}

// A patient's save as the program makes it, with the check that the row is still as it was read and
// without it, interleaved so that both see the same server and cache: `ratio` is the first's time over
// the second's (goal: at most 1.1).
void BM_SaveConflictCheckRatio(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    Tdm dm(f.db->folder());
    dm.Connect();
    dm.qryPaciente.open();
    dm.qryPaciente.locate(QStringLiteral("ID"), 17);
    int n = 0;
    const auto save = [&](bool checked) {
        dm.qryPaciente.setConflictCheck(checked);
        QElapsedTimer timer;
        timer.start();
        dm.qryPacienteNOME->setValue(QStringLiteral("Benchmark %1").arg(++n % 2));
        dm.qryPaciente.post();
        return timer.nsecsElapsed();
    };
    qint64 checked = 0;
    qint64 unchecked = 0;
    save(true); // the first save reads every row and prepares the statements
    save(false);
    for (auto _ : state) {
        checked += save(true);
        unchecked += save(false);
    }
    state.counters["ratio"] = unchecked > 0 ? double(checked) / double(unchecked) : 0.0;
}

} // namespace

BENCHMARK(BM_PreparedRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshPrepareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratorDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectWithUpgradeCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTenThousandRowsSorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConflictCheckRatio)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
