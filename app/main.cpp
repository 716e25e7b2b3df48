// Ludora: the start-up. The data module first, then the main window (which opens the patients), the
// About box once, and the main loop until the main window closes.
#include "data/dmodule.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"
#include "ui/passworddialog.h"
#include "ui/prompts.h"
#include "ui/sobre.h"

int main(int argc, char** argv)
{
    TLudoraApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUDORA_VERSION));

    Tdm dm;
    dm.loginSettings().setAskPassword([](const QString& user) -> std::optional<LoginSettings::Answer> {
        TPasswordDialog dialog(user);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return LoginSettings::Answer{dialog.password(), dialog.remember()};
    });
    dm.AskYesNo = [](const QString& question) {
        return prompts::yesNo(QApplication::activeWindow(), question);
    };
    // The database attaches while the window is built; the window's first use of it reports a failure.
    try {
        dm.ZConnection1.connectAhead();
    } catch (const std::exception&) {
    }

    TfrmTarn frmTarn(dm);
    frmTarn.showAbout = [&frmTarn] {
        TfrmSobre about(frmTarn.isVisible() ? &frmTarn : nullptr);
        about.exec();
    };
    frmTarn.ShowAfterAbout();
    return app.exec();
}
