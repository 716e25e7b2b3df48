// Costs of the data layer against the local server. Each figure's counter `x_floor` is its time over the
// floor measured once in the same run: one prepared one-row select in an open transaction through the
// bare client API. BM_SaveConflictCheckRatio compares a save with its conflict check to the same save
// without it.
#include "bench/support/bareclient.h"
#include "bench/support/benchtiming.h"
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
    double floorMs = 0;

    static Fixture& instance()
    {
        static Fixture f = [] {
            Fixture made;
            made.db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
            made.connection = std::make_unique<fb::Connection>();
            made.connection->attach(made.db->connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            options.sessionsOf = [](int patient) { return patient % 5; }; // 0 to 4, 2 on average
            fillDemoData(*made.connection, options);
            const fb::Login login = TempDatabase::login();
            BareClient bare(made.db->connectString().toLocal8Bit(), login.user.toUtf8(),
                            login.password.toUtf8());
            bare.begin();
            made.floorMs = bare.medianRunMs(bare.prepare("select NOME from PACIENTE where ID = ?"), {17});
            bare.commit();
            return made;
        }();
        return f;
    }
};

// Sets the figure's ratio to the floor from the milliseconds its iterations took.
void reportFloorRatio(benchmark::State& state, double spentMs)
{
    const double floor = Fixture::instance().floorMs;
    if (state.iterations() > 0 && floor > 0)
        state.counters["x_floor"] = spentMs / double(state.iterations()) / floor;
}

void BM_PreparedRoundTrip(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    const double start = bench::nowMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.select("select NOME from PACIENTE where ID = :ID", {{"ID", 17}}));
    reportFloorRatio(state, bench::nowMs() - start);
}

void BM_FreshPrepareRoundTrip(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    int n = 0;
    const double start = bench::nowMs();
    for (auto _ : state) {
        // A new text each time defeats the statement cache.
        const QString sql = QStringLiteral("select NOME from PACIENTE where ID = :ID /* %1 */").arg(++n);
        benchmark::DoNotOptimize(c.select(sql, {{"ID", 17}}));
    }
    reportFloorRatio(state, bench::nowMs() - start);
}

void BM_GeneratorDraw(benchmark::State& state)
{
    fb::Connection& c = *Fixture::instance().connection;
    const double start = bench::nowMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(c.nextValue("GERADOR"));
    reportFloorRatio(state, bench::nowMs() - start);
}

void BM_ConnectWithUpgradeCheck(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    Tdm dm(f.db->folder());
    double spent = 0;
    for (auto _ : state) {
        const double start = bench::nowMs();
        dm.Connect();
        spent += bench::nowMs() - start;
        state.PauseTiming();
        dm.Disconnect();
        state.ResumeTiming();
    }
    reportFloorRatio(state, spent);
}

void BM_OpenTenThousandRowsSorted(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    Tdm dm(f.db->folder());
    ds::DataSet patients(QStringLiteral("patients"), TdmAccess::connection(dm));
    patients.setSelectSql(QStringLiteral("select * from PACIENTE"));
    patients.setSortFields({QStringLiteral("NOME")});
    dm.Connect();
    double spent = 0;
    for (auto _ : state) {
        const double start = bench::nowMs();
        patients.open();
        spent += bench::nowMs() - start;
        state.PauseTiming();
        patients.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = 10000;
    reportFloorRatio(state, spent);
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
