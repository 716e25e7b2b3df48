// A stand-in for the program in the termination test: the main window over the test's database, with a
// row that can be saved (a mother's name) and one that cannot (a sibling without a birth date) on the
// patient given, then the event loop until a termination signal closes it.
// Arguments: the database's folder, the recovery folder, the patient's number.
#include "tests/support/loggingprompts.h"
#include "ui/main_tarn.h"
#include "ui/terminationwatcher.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    LoginSettings::takePasswordFromEnvironment(); // as the program does, first thing
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4)
        return 2;
    prompts::install(std::make_unique<LoggingPrompts>(false)); // an unattended close asks nothing
    TerminationWatcher termination;
    Tdm dm(args[1]);
    dm.setRecoveryFolder(args[2]);
    TfrmTarn window(dm);
    window.show();
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window,
                     &TfrmTarn::CloseUnattended);
    QObject::connect(&window, &TfrmTarn::closedUnattended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    try {
        if (!dm.qryPaciente.locate(QStringLiteral("ID"), args[3].toInt()))
            return 3;
        dm.qryMae.fieldByName(QStringLiteral("NOME"))->setValue(QStringLiteral("Maria"));
        dm.qryIrmao.append();
        dm.qryIrmao.fieldByName(QStringLiteral("NOME"))->setValue(QStringLiteral("Caio"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
