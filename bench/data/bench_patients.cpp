// The patient dataset over 10,000 patients with about 20 sessions each. The goal: a change of patient
// (nine detail selects) within 1.5 times nine single prepared round trips measured in the same run, and
// every name collected for the search in under 50 ms.
#include "data/dmodule.h"
#include "tests/support/tempdatabase.h"
#include "tools/demodata.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

namespace {

// Built once, on the first figure's call to instance(), and shared by every figure. The demo data
// and the opened patient dataset are made before any timed loop starts, so the fill is never
// counted.
struct Fixture
{
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Connection> connection;
    std::unique_ptr<Tdm> dm;

    static Fixture& instance()
    {
        static Fixture f = [] {
            Fixture made;
            made.db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
            made.connection = std::make_unique<fb::Connection>();
            made.connection->attach(made.db->connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            options.sessionsPerPatient = 20;
            fillDemoData(*made.connection, options);
            made.dm = std::make_unique<Tdm>(made.db->folder());
            made.dm->qryPaciente.open();
            return made;
        }();
        return f;
    }
};

// The baseline for BM_ChangeOfPatient: the same nine detail selects sent straight through the
// connection, with each timed iteration one pass over all nine.
void BM_NinePreparedRoundTrips(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    fb::Connection& c = *f.connection;
    // The patient the data module's cursor is on when this figure starts.
    const qint64 patient = f.dm->qryPacienteID->asInteger();
    // One parameter set serves all nine statements, with PACIENTE and ID both holding that
    // patient.
    const fb::Params p{{"PACIENTE", patient}, {"ID", patient}, {"TIPO", 0}, {"CONSULTA", 0}};
    for (auto _ : state) {
        c.select("SELECT * FROM PAIS WHERE PACIENTE = :PACIENTE AND TIPO = 'P'", p);
        c.select("SELECT * FROM PAIS WHERE PACIENTE = :PACIENTE AND TIPO = 'M'", p);
        c.select("SELECT * FROM IRMAO WHERE PACIENTE = :PACIENTE", p);
        c.select("SELECT * FROM CONSULTA WHERE PACIENTE = :PACIENTE ORDER BY DATA, HORA", p);
        c.select("SELECT * FROM BRINQUEDO_NA_CONSULTA WHERE CONSULTA = :CONSULTA", p);
        c.select("SELECT * FROM REAVALIACAO WHERE PACIENTE = :PACIENTE", p);
        c.select("SELECT * FROM INDICACAO WHERE PACIENTE = :PACIENTE", p);
        c.select("SELECT * FROM ORIENTACAO WHERE PACIENTE = :PACIENTE AND TIPO = :TIPO", p);
        c.select("select * from HISTORICO where PACIENTE = :ID", p);
    }
}

void BM_ChangeOfPatient(benchmark::State& state)
{
    Tdm& dm = *Fixture::instance().dm;
    // Alternating next and prior moves between two neighbouring rows, so each iteration is a real
    // change of patient and the cursor never reaches either end of the 10,000 rows.
    bool forward = true;
    for (auto _ : state) {
        forward ? dm.qryPaciente.next() : dm.qryPaciente.prior();
        forward = !forward;
    }
}

void BM_OpenPatients(benchmark::State& state)
{
    Tdm& dm = *Fixture::instance().dm;
    for (auto _ : state) {
        // Closing is left out of the timing so that only the open is measured.
        state.PauseTiming();
        dm.qryPaciente.close();
        state.ResumeTiming();
        dm.qryPaciente.open();
    }
}

void BM_CollectAllNames(benchmark::State& state)
{
    Tdm& dm = *Fixture::instance().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.PatientNames());
}

} // namespace

BENCHMARK(BM_NinePreparedRoundTrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOfPatient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPatients)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectAllNames)->Unit(benchmark::kMillisecond);

// The QCoreApplication lives for the whole run, so it exists before the fixture builds its
// connection and data module.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
