// A stand-in for the program in the interrupted-restore test: the main window over the test's
// database, restoring the backup given through Tools, Backup, Restore with every question answered Yes,
// until a termination signal closes it (or the restore ends and closes it). It says on its standard
// output each stage and table of the job, so the test can choose its moment.
// Arguments: the database's folder, the backup file.
#include "maintenance/backupcommands.h"
#include "maintenance/gbakjob.h"
#include "tests/support/loggingprompts.h"
#include "ui/main_tarn.h"
#include "ui/terminationwatcher.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ludora"));
    QApplication::setApplicationName(QStringLiteral("Ludora"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return 2;
    auto prompts = std::make_unique<LoggingPrompts>(true);
    prompts->files = {args[2]};
    prompts::install(std::move(prompts));
    TerminationWatcher termination;
    Tdm dm(args[1]);
    TfrmTarn window(dm);
    window.show();
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &window,
                     &TfrmTarn::CloseUnattended);
    QObject::connect(&window, &TfrmTarn::closedUnattended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&window.backupCommands(), &TBackupCommands::jobStarting, [](maint::GbakJob* job) {
        QObject::connect(job, &maint::GbakJob::stage, [](const QString& text, int) { say("stage " + text); });
        QObject::connect(job, &maint::GbakJob::step, [](int done, const QString& detail) {
            say(QStringLiteral("step %1 %2").arg(done).arg(detail));
        });
    });
    QTimer::singleShot(0, &window, [&window] {
        window.backupCommands().Restaurar1Click();
        say(QStringLiteral("restore ended"));
        window.CloseUnattended();
    });
    return app.exec();
}
