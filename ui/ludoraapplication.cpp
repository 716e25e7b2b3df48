#include "ui/ludoraapplication.h"

#include "ui/errordisplay.h"

TLudoraApplication::TLudoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Ludora"));
    setApplicationName(QStringLiteral("Ludora"));
    setApplicationDisplayName(QStringLiteral("Ludora"));
    installErrorDisplay();
}

bool TLudoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(e);
    }
    return false;
}
