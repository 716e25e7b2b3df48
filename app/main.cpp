// Ludora: start-up. Creates the data module, opens the patients and reports what it found.
#include "data/dmodule.h"
#include "ui/passworddialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ludora"));
    QApplication::setApplicationName(QStringLiteral("Ludora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ludora"));
    QApplication::setApplicationVersion(QStringLiteral(LUDORA_VERSION));

    Tdm dm;
    dm.loginSettings().setAskPassword([](const QString& user) -> std::optional<LoginSettings::Answer> {
        TPasswordDialog dialog(user);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return LoginSettings::Answer{dialog.password(), dialog.remember()};
    });
    try {
        dm.qryPaciente.open();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Ludora"), QString::fromUtf8(e.what()));
        return 1;
    }
    QTextStream(stdout) << "Ludora " << LUDORA_VERSION << ": " << dm.qryPaciente.rowCount() << " patients in "
                        << dm.databaseFile() << '\n';
    dm.Disconnect();
    return 0;
}
