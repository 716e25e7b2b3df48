// A change of patient as the therapist feels it: the data module reopens the nine detail selects and
// the main window shows the new patient (painted), at 20, 100 and 300 sessions per patient over 10,000
// patients; then, with every page built and shown once, the same change with each page in front, and
// the switch from one tab to the next on a patient with 200 sessions. The floor, measured in the same run, is
// the physical one: nine one-row selects in one open read-committed transaction through the bare client API.
// Run with the login in the environment (scripts/common.sh load_credentials).
#include "bench/support/bareclient.h"
#include "bench/support/benchdatabase.h"
#include "bench/support/benchtiming.h"
#include "data/dmodule.h"
#include "tests/support/tempdatabase.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"

#include <QHash>
#include <QTest>

// The data module's connection, to count the requests a change of patient makes.
class TdmAccess
{
public:
    static fb::Connection& connection(Tdm& dm) { return dm.ZConnection1.connection(); }
};

namespace {

constexpr int kPatients = 10000;

// Patients 1 to 10 have 100 sessions, 11 to 20 have 300, 21 to 30 have 200, all others 20.
int sessionsOf(int patientIndex)
{
    return patientIndex < 10 ? 100 : patientIndex < 20 ? 300 : patientIndex < 30 ? 200 : 20;
}

struct Patient
{
    int id = 0;
    int row = 0;     // in the patient dataset's order
    int session = 0; // the first session's number, for the toys
};

// The program's own nine selects, each cut to its first row.
const char* const kFloorSelects[] = {
    "select first 1 * from PAIS where PACIENTE = ? and TIPO = 'P'",
    "select first 1 * from PAIS where PACIENTE = ? and TIPO = 'M'",
    "select first 1 * from IRMAO where PACIENTE = ?",
    "select first 1 * from CONSULTA where PACIENTE = ? order by DATA, HORA",
    "select first 1 * from BRINQUEDO_NA_CONSULTA where CONSULTA = ?",
    "select first 1 * from REAVALIACAO where PACIENTE = ?",
    "select first 1 * from INDICACAO where PACIENTE = ?",
    "select first 1 * from ORIENTACAO where PACIENTE = ?",
    "select first 1 * from HISTORICO where PACIENTE = ?",
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TLudoraApplication app(argc, argv);
    // An optional argument: the samples of each figure (fewer for a run under a profiler).
    const int samples = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 25;
    DemoOptions options;
    options.patients = kPatients;
    options.sessionsOf = sessionsOf;
    options.today = QDate(2026, 1, 15);
    const BenchDatabase db(QStringLiteral("patients-10k-sessions-20-100-200-300"), options);
    const fb::Login login = TempDatabase::login(); // the floor's
    // The program works as a practice's therapist does: an account of its own, with its role.
    const fb::Login therapist = db.therapist();

    Tdm dm(db.folder());
    dm.loginSettings().useLogin(therapist.user, therapist.password);
    TfrmTarn window(dm);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the main window was not shown");

    QHash<int, int> rowOf;
    for (int row = 0; row < dm.qryPaciente.rowCount(); ++row)
        rowOf.insert(int(dm.qryPacienteID->value(row).toLongLong()), row);
    auto patient = [&](int id) {
        Patient p{id, rowOf.value(id), 0};
        dm.qryPaciente.moveTo(p.row);
        p.session = int(dm.qryConsultaID->asInteger());
        return p;
    };

    Tdm plain(db.folder()); // the same data module with no window on it
    plain.loginSettings().useLogin(therapist.user, therapist.password);
    plain.qryPaciente.open();
    Tdm server(db.folder()); // and as the server's administrator, who holds no role: what a role costs
    server.loginSettings().useLogin(login.user, login.password);
    server.qryPaciente.open();

    BareClient bare(db.connectString().toLocal8Bit(), login.user.toUtf8(), login.password.toUtf8());
    std::vector<int> floorStatements;
    for (const char* sql : kFloorSelects)
        floorStatements.push_back(bare.prepare(sql));
    bare.begin(); // and left open: the floor starts no transaction of its own

    // Back and forth between two patients, in the program and at the floor.
    Patient a;
    Patient b;
    bool toA = true;
    auto change = [&](Tdm& module, bool paint) {
        module.qryPaciente.moveTo((toA ? a : b).row);
        toA = !toA;
        if (paint)
            QCoreApplication::processEvents();
    };
    bool floorToA = true;
    auto floor = [&] {
        const Patient& p = floorToA ? a : b;
        floorToA = !floorToA;
        for (size_t i = 0; i < floorStatements.size(); ++i)
            bare.run(floorStatements[i], {i == 4 ? p.session : p.id});
    };

    bench::printTitle(QStringLiteral("Change of patient, %1 patients").arg(kPatients));
    struct Case
    {
        int sessions;
        int firstId;
    };
    for (const Case& c : {Case{20, 101}, Case{100, 1}, Case{300, 11}}) {
        a = patient(c.firstId);
        b = patient(c.firstId + 1);
        const bench::Pair withWindow = bench::timePair(
            samples, 20, [&] { change(dm, true); }, floor);
        bench::printFigure(
            QStringLiteral("change of patient, %1 sessions, window refresh included").arg(c.sessions),
            withWindow, QStringLiteral("<= 1.5x"));
        const bench::Pair noPaint = bench::timePair(
            samples, 20, [&] { change(dm, false); }, floor);
        bench::printFigure(
            QStringLiteral("  the window's controls updated, not painted, %1 sessions").arg(c.sessions),
            noPaint);
        const bench::Pair dataOnly = bench::timePair(
            samples, 20, [&] { change(plain, false); }, floor);
        bench::printFigure(QStringLiteral("  the data module alone (no window), %1 sessions").arg(c.sessions),
                           dataOnly);
        const bench::Pair asServer = bench::timePair(
            samples, 20, [&] { change(server, false); }, floor);
        bench::printFigure(
            QStringLiteral("  the same as the server's administrator (no role), %1 sessions").arg(c.sessions),
            asServer);
        auto requestsOfOneChange = [&](Tdm& module, bool paint) {
            // There and back: the module may already stand on either patient.
            const qint64 before = TdmAccess::connection(module).statementsRun();
            change(module, paint);
            change(module, paint);
            return (TdmAccess::connection(module).statementsRun() - before) / 2;
        };
        bench::printValue(
            QStringLiteral("  requests to the server in one change, %1 sessions").arg(c.sessions),
            QStringLiteral("%1 with the window, %2 without, floor %3")
                .arg(requestsOfOneChange(dm, true))
                .arg(requestsOfOneChange(plain, false))
                .arg(floorStatements.size()));
    }

    // Every page built, laid out and painted once before anything is timed.
    for (int tab = 0; tab < TfrmTarn::kTabCount; ++tab) {
        window.selectTab(tab);
        QCoreApplication::processEvents();
    }
    bench::printTitle(QStringLiteral("Change of patient with each page in front, 100 sessions"));
    a = patient(1);
    b = patient(2);
    for (int tab = 0; tab < TfrmTarn::kTabCount; ++tab) {
        window.selectTab(tab);
        QCoreApplication::processEvents();
        const bench::Pair inFront = bench::timePair(
            samples, 20, [&] { change(dm, true); }, floor);
        bench::printFigure(QStringLiteral("change of patient, page %1 in front").arg(tab), inFront,
                           QStringLiteral("<= 1.5x"));
    }

    bench::printTitle(QStringLiteral("Switching tabs, 200 sessions (floor: the nine selects of a change)"));
    a = patient(21);
    b = patient(22);
    dm.qryPaciente.moveTo(a.row);
    QCoreApplication::processEvents();
    const bench::Pair switching = bench::timePair(
        samples, 14,
        [&] {
            window.selectTab((window.currentTab() + 1) % TfrmTarn::kTabCount);
            QCoreApplication::processEvents();
        },
        floor);
    bench::printFigure(QStringLiteral("one tab to the next, painted"), switching);
    bare.commit();
    return 0;
}
