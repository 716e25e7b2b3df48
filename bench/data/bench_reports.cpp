// Reports built from the database: the referrals of a patient with 1,000 referrals (query and layout;
// goal under 200 ms), the whole file of a patient with 200 sessions written to PDF, and one session with
// notes of 1 to 10 MB written to PDF. The first two figures' counter `x_floor` is their time over a floor
// measured once in the same run through the bare client API: the report's rows selected in an open
// transaction (their texts' contents not read, so the floor is lower than the data the report truly
// needs).
#include "app/reportcommand.h"
#include "bench/support/bareclient.h"
#include "bench/support/benchtiming.h"
#include "data/dmodule.h"
#include "tests/support/longtext.h"
#include "tests/support/tempdatabase.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

// Session notes of `megabytes` million characters.
QString notesOf(int megabytes)
{
    return longNotes(qsizetype(megabytes) * 1'000'000);
}

struct Fixture
{
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<Tdm> dm;
    QTemporaryDir output;
    double referralsFloorMs = 0; // the thousand referrals
    double wholeFileFloorMs = 0; // the patient, the sessions and the referrals

    static Fixture& instance()
    {
        static Fixture f = [] {
            Fixture made;
            made.db = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
            fb::Connection c;
            c.attach(made.db->connectString(), TempDatabase::login());
            c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (1, 'Ana Souza', "
                      "'2001-06-01', '2007-05-10', 'A')");
            for (int i = 0; i < 1000; ++i)
                c.execute(
                    "INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO, OBSERVACOES) VALUES (:ID, 1, "
                    ":D, 'Fonoaudiologia', 'Encaminhada para avaliacao e acompanhamento semanal')",
                    {{"ID", 1000 + i}, {"D", QDate(2005, 1, 1).addDays(i)}});
            for (int i = 0; i < 200; ++i)
                c.execute(
                    "INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :D, '10:00', "
                    "1, 'Brincou com a casinha e falou da escola')",
                    {{"ID", 5000 + i}, {"D", QDate(2005, 1, 1).addDays(7 * i)}});
            // Patients 2, 3, 4, 5: one session each, with notes of 1, 2, 4 and 10 MB.
            for (int megabytes : {1, 2, 4, 10}) {
                const int patient = megabytes == 10 ? 5 : 2 + megabytes / 2;
                c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (:ID, 'Bia "
                          "Lima', '2001-06-01', '2007-05-10', 'A')",
                          {{"ID", patient}});
                c.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, "
                          "'2019-08-14', '10:00', :P, :NOTES)",
                          {{"ID", 9000 + patient}, {"P", patient}, {"NOTES", notesOf(megabytes)}});
            }
            const fb::Login login = TempDatabase::login();
            BareClient bare(made.db->connectString().toLocal8Bit(), login.user.toUtf8(),
                            login.password.toUtf8());
            bare.begin();
            made.referralsFloorMs =
                bare.medianRunMs(bare.prepare("select * from INDICACAO where PACIENTE = ?"), {1}, 21);
            made.wholeFileFloorMs =
                made.referralsFloorMs +
                bare.medianRunMs(bare.prepare("select * from PACIENTE where ID = ?"), {1}, 21) +
                bare.medianRunMs(bare.prepare("select * from CONSULTA where PACIENTE = ?"), {1}, 21);
            bare.commit();
            made.dm = std::make_unique<Tdm>(made.db->folder());
            made.dm->qryPaciente.open();
            made.dm->Periodo = {ds::toDayCount(QDate(1900, 1, 1)), ds::toDayCount(QDate(2100, 12, 31))};
            return made;
        }();
        return f;
    }
};

void BM_ReferralsReport1000(benchmark::State& state)
{
    Tdm& dm = *Fixture::instance().dm;
    const double start = bench::nowMs();
    for (auto _ : state) {
        const ludora::report::BuiltReport built = dm.PrintIndicacao();
        benchmark::DoNotOptimize(built.pages.size());
    }
    state.counters["x_floor"] =
        (bench::nowMs() - start) / double(state.iterations()) / Fixture::instance().referralsFloorMs;
}

void BM_WholeFilePdf200Sessions(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    const QString pdf = f.output.filePath("all.pdf");
    QString messages;
    QTextStream out(&messages);
    const double start = bench::nowMs();
    for (auto _ : state) {
        if (reportcommand::run({"ludora", "--report", "all", "--patient", "1", "--pdf", pdf}, out, out,
                               f.db->folder()) != 0)
            state.SkipWithError(qPrintable(messages));
    }
    state.counters["x_floor"] = (bench::nowMs() - start) / double(state.iterations()) / f.wholeFileFloorMs;
}

// One session's report with long notes written to PDF by the command, as a user runs it. Its counter
// `per_MB_x_1MB` is the time per MB over the time per MB of the 1 MB notes in the same run.
void BM_SessionPdfLongNotes(benchmark::State& state)
{
    static double msPerMbOfOne = 0;
    Fixture& f = Fixture::instance();
    const int megabytes = int(state.range(0));
    const QString patient = QString::number(megabytes == 10 ? 5 : 2 + megabytes / 2);
    const QString pdf = f.output.filePath("session.pdf");
    QString messages;
    QTextStream out(&messages);
    const auto write = [&] {
        if (reportcommand::run({"ludora", "--report", "sessao", "--patient", patient, "--pdf", pdf}, out, out,
                               f.db->folder()) != 0)
            state.SkipWithError(qPrintable(messages));
    };
    if (megabytes == 1)
        write(); // fonts loaded and the server warm before the figure every other one is compared with
    const double start = bench::nowMs();
    for (auto _ : state)
        write();
    const double msPerMb = (bench::nowMs() - start) / double(state.iterations()) / megabytes;
    if (megabytes == 1)
        msPerMbOfOne = msPerMb;
    state.counters["ms_per_MB"] = msPerMb;
    if (msPerMbOfOne > 0)
        state.counters["per_MB_x_1MB"] = msPerMb / msPerMbOfOne;
}

} // namespace

BENCHMARK(BM_ReferralsReport1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFilePdf200Sessions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SessionPdfLongNotes)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
