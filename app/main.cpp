// Ludora: the start-up. The data module first, then the main window (which opens the patients), the
// About box once, and the main loop until the main window closes. With --report (or --help) it writes a
// report to a PDF file instead, without a window.
#include "accounts/accountcommands.h"
#include "accounts/logindialog.h"
#include "app/reportcommand.h"
#include "data/dmodule.h"
#include "maintenance/backupcommands.h"
#include "maintenance/gbak.h"
#include "ui/dialogprompts.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"
#include "ui/sobre.h"
#include "ui/terminationwatcher.h"
#include "vault/backupcommand.h"
#include "vault/passphrase.h"
#include "vault/passphrasedialog.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

int runReportCommand(const QStringList& arguments, char* program)
{
    // Fonts for the layout, but no screen; the command says what happened in its own one line, without
    // the platform's notes about the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // The settings the window reads.
    nameApplication();
    // The application object sees the program's name alone: it would take options of its own out of the
    // command's line (-session ID, -platform, ...).
    int argc = 1;
    char* argv[] = {program, nullptr};
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return reportcommand::run(arguments, out, err);
}

// `ludora --backup` and `--verify-backup`: no window, no screen; one line and an exit code on failure.
int runBackupCommand(const QStringList& arguments, char* program)
{
    nameApplication();
    int argc = 1;
    char* argv[] = {program, nullptr};
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(LUDORA_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return backupcommand::run(arguments, out, err);
}

} // namespace

int main(int argc, char** argv)
{
    LoginSettings::takePasswordFromEnvironment(); // before anything can start a program
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (backupcommand::wanted(arguments))
        return runBackupCommand(arguments, argv[0]);
    if (reportcommand::wanted(arguments))
        return runReportCommand(arguments, argv[0]);

    TLudoraApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUDORA_VERSION));
    installDialogPrompts();
    // Before the first attachment, so that the client library's own handling is refused from its start.
    TerminationWatcher termination;

    Tdm dm;
    dm.loginSettings().setAskPassword(TfrmLogin::ask);
    vault::passphrases().setAsk(TPassphrasePrompt::ask);
    dm.loginSettings().preload();
    // A restore that a close or a kill interrupted is finished before anything opens the data.
    if (!TBackupCommands::FinishInterruptedRestore(dm, nullptr,
                                                   maint::findGbak(QCoreApplication::applicationDirPath())))
        return 1;
    // With the login at hand, the database attaches while the window is built; the window's first use of it
    // waits for it and reports a failure. A password still to be asked for is asked by that first use.
    dm.ConnectAhead();

    TfrmTarn frmTarn(dm);
    frmTarn.showAbout = [&frmTarn] {
        TfrmSobre about(frmTarn.isVisible() ? &frmTarn : nullptr);
        about.exec();
    };
    // A termination signal or the end of the desktop session closes as the window's close does, without
    // questions: what cannot be saved is kept for the next start.
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &frmTarn,
                     &TfrmTarn::CloseUnattended);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &frmTarn, &TfrmTarn::CloseUnattended);
    QObject::connect(&frmTarn, &TfrmTarn::closedUnattended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    frmTarn.ShowAfterAbout();
    // Once the window stands: first the changes an unattended close kept, then a backup when the last
    // verified one is too old.
    QTimer::singleShot(0, &frmTarn, [&frmTarn] {
        frmTarn.accountCommands().AfterLogin();
        frmTarn.OfferRecovery();
        frmTarn.backupCommands().offerBackupIfDue();
    });
    return app.exec();
}
