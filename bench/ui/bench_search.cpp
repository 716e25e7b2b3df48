// The search dialog over 50,000 patients: ready to type in (the names collected, the dialog built,
// filled, the current name chosen and the dialog shown), against the same dialog shown with no names;
// and one keystroke's search in each of the dialog's three ways of matching, against the same
// keystroke with no names. Run with the login in the environment and QT_QPA_PLATFORM=offscreen.
#include "bench/support/benchdatabase.h"
#include "bench/support/benchtiming.h"
#include "data/dmodule.h"
#include "ui/ludoraapplication.h"
#include "ui/unlocalizar.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

namespace {

constexpr int kPatients = 50000;

void openDialog(TfrmLocalizar& dialog, const QStringList& names, int current)
{
    dialog.SetPrompt(QStringLiteral("Name or ID:"));
    dialog.SetEntries(names);
    dialog.SelectIndex(current);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        qFatal("the dialog was not shown");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TLudoraApplication app(argc, argv);
    const BenchDatabase db = BenchDatabase::withPatients(kPatients);
    Tdm dm(db.folder());
    dm.qryPaciente.open();
    dm.qryPaciente.moveTo(dm.qryPaciente.rowCount() / 2);

    bench::printTitle(QStringLiteral("Search dialog, %1 patients").arg(kPatients));
    const bench::Pair ready = bench::timePair(
        9, 1,
        [&] {
            const QStringList names = dm.PatientNames();
            TfrmLocalizar dialog;
            openDialog(dialog, names, names.indexOf(dm.qryPacienteNOME->asString()));
        },
        [&] {
            TfrmLocalizar dialog;
            openDialog(dialog, {}, -1);
        });
    bench::printFigure(QStringLiteral("dialog ready"), ready);

    const QStringList names = dm.PatientNames();
    // "Y" finds its first name near the end of the list: a search that looks at nearly every name.
    struct Way
    {
        const char* name;
        bool midSearch;
        bool list;
    };
    for (const Way& way : {Way{"completion", false, false}, Way{"search inside", true, false},
                           Way{"list of hits", true, true}}) {
        TfrmLocalizar full;
        TfrmLocalizar empty;
        for (TfrmLocalizar* dialog : {&full, &empty}) {
            openDialog(*dialog, dialog == &full ? names : QStringList(), -1);
            dialog->findChild<QCheckBox*>(QStringLiteral("chbxProcNoMeio"))->setChecked(way.midSearch);
            dialog->findChild<QCheckBox*>(QStringLiteral("chbxMultiResult"))->setChecked(way.list);
        }
        auto keystroke = [](TfrmLocalizar& dialog) {
            dialog.Edit1->clear();
            QCoreApplication::processEvents();
            const double start = bench::nowMs();
            QTest::keyClick(dialog.Edit1, Qt::Key_Y, Qt::ShiftModifier);
            QCoreApplication::processEvents();
            return bench::nowMs() - start;
        };
        const bench::Pair key = bench::timePairSelf(
            15, [&] { return keystroke(full); }, [&] { return keystroke(empty); });
        bench::printFigure(QStringLiteral("one keystroke, %1").arg(QLatin1String(way.name)), key);
    }
    return 0;
}
