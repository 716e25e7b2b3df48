// Ludora: the start-up. The data module first, then the main window (which opens the patients), the
// About box once, and the main loop until the main window closes.
#include "data/dmodule.h"
#include "maintenance/backupcommands.h"
#include "ui/dialogprompts.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"
#include "ui/passworddialog.h"
#include "ui/sobre.h"

#include <QTimer>

int main(int argc, char** argv)
{
    LoginSettings::takePasswordFromEnvironment(); // before anything can start a program
    TLudoraApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUDORA_VERSION));
    installDialogPrompts();

    Tdm dm;
    dm.loginSettings().setAskPassword([](const QString& user) -> std::optional<LoginSettings::Answer> {
        TPasswordDialog dialog(user);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return LoginSettings::Answer{dialog.password(), dialog.remember()};
    });
    dm.loginSettings().preload();

    TfrmTarn frmTarn(dm);
    frmTarn.showAbout = [&frmTarn] {
        TfrmSobre about(frmTarn.isVisible() ? &frmTarn : nullptr);
        about.exec();
    };
    frmTarn.ShowAfterAbout();
    // Once the window stands: offer a backup when the last verified one is too old.
    QTimer::singleShot(0, &frmTarn, [&frmTarn] { frmTarn.backupCommands().offerBackupIfDue(); });
    return app.exec();
}
