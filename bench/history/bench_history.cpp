// What the history of changes costs: a save with its history row against the same save on the same data
// without the history's triggers, in turns in one run (goal: at most 1.2 times); and the History window of
// a patient with 300 sessions, against reading the same history rows through the bare client (goal: the
// window ready in under 100 ms). Run with the login in the environment (scripts/common.sh
// load_credentials).
#include "bench/support/benchtiming.h"
#include "data/dmodule.h"
#include "history/catalogue.h"
#include "history/names.h"
#include "history/ui/historywindow.h"
#include "tests/support/tempdatabase.h"

#include <QApplication>

namespace {

constexpr int kSessions = 300;

QString notes(int n)
{
    return QStringLiteral("Sessão %1. ").arg(n) +
           QStringLiteral("Brincou com a casinha, montou a família e falou da escola. ").repeated(16);
}

// A patient with one session of two thousand characters of notes, and one with 300 sessions whose
// notes were each written and then changed once, with two toys each.
void fill(fb::Connection& c)
{
    c.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (1, 'Bola')");
    c.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (2, 'Boneca')");
    for (int p = 1; p <= 2; ++p)
        c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (:ID, :NOME, "
                  "'2015-06-01', '2024-01-01', 'A')",
                  {{"ID", p}, {"NOME", QStringLiteral("Paciente %1").arg(p)}});
    c.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (10, '2024-03-12', 1, :OBS)",
              {{"OBS", notes(0)}});
    for (int s = 0; s < kSessions; ++s) {
        const int id = 1000 + s;
        c.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :DATA, '10:00', 2, :OBS)",
                  {{"ID", id}, {"DATA", QDate(2020, 1, 6).addDays(7 * s)}, {"OBS", notes(s)}});
        c.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (1, :ID)", {{"ID", id}});
        c.execute("INSERT INTO BRINQUEDO_NA_CONSULTA (BRINQUEDO, CONSULTA) VALUES (2, :ID)", {{"ID", id}});
        c.execute("UPDATE CONSULTA SET OBSERVACOES = OBSERVACOES || ' Revisto.' WHERE ID = :ID", {{"ID", id}});
    }
}

void dropHistoryTriggers(fb::Connection& c)
{
    for (const history::TableShape& t : history::readTables(c))
        c.execute(QStringLiteral("DROP TRIGGER %1").arg(history::triggerName(t.name)));
}

// One save of the session's notes through the data module, each a real change.
struct Saver
{
    Tdm& dm;
    int turn = 0;
    void operator()()
    {
        dm.qryConsulta.edit();
        dm.qryConsulta.fieldByName(QStringLiteral("OBSERVACOES"))->setValue(notes(++turn % 2));
        dm.qryConsulta.post();
    }
};

void openPatient(Tdm& dm, int patient)
{
    dm.qryPaciente.open();
    dm.qryPaciente.locate(QStringLiteral("ID"), patient);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 25;

    TempDatabase with(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    TempDatabase without(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
    for (TempDatabase* db : {&with, &without}) {
        fb::Connection c;
        c.attach(db->connectString(), TempDatabase::login());
        if (db == &without)
            dropHistoryTriggers(c);
        fill(c);
    }
    Tdm dmWith(with.folder()), dmWithout(without.folder());
    openPatient(dmWith, 1);
    openPatient(dmWithout, 1);
    Saver saveWith{dmWith}, saveWithout{dmWithout};

    bench::printTitle(QStringLiteral("History of changes"));
    bench::printFigure(QStringLiteral("save of a session's notes, with its history row / without"),
                       bench::timePair(samples, 20, saveWith, saveWithout), QStringLiteral("<= 1.2"));

    Tdm dm(with.folder());
    openPatient(dm, 2);
    HistorySubject subject{QStringLiteral("PACIENTE"), QStringLiteral("2"), QStringLiteral("Patient 2"), 2,
                           QStringLiteral("Paciente 2 (2)")};
    fb::Connection bare;
    bare.attach(with.connectString(), TempDatabase::login());
    int entries = 0;
    const bench::Pair window = bench::timePair(
        samples, 1,
        [&] {
            THistoryWindow w(dm, subject);
            w.load(true);
            entries = int(w.entries().size());
        },
        [&] {
            bare.select(QStringLiteral("select * from %1 where PACIENTE = 2 order by ID desc").arg(history::kTable));
        });
    bench::printFigure(QStringLiteral("History window of a patient with %1 sessions (%2 entries) / bare select")
                           .arg(kSessions)
                           .arg(entries),
                       window);
    bench::printValue(QStringLiteral("History window of a patient with %1 sessions").arg(kSessions),
                      QStringLiteral("%1 ms").arg(window.program, 0, 'f', 1), QStringLiteral("< 100 ms"));
    return 0;
}
