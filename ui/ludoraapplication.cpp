#include "ui/ludoraapplication.h"

#include "lib/dbwidgets/errors.h"

#include <QFileInfo>
#include <QFontDatabase>

TLudoraApplication::TLudoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    nameApplication();
    loadWindowFonts();
}

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ludora"));
    // The name is also the message boxes' title. No display name: the window system would append it to
    // every window's title ("About — Ludora").
    QCoreApplication::setApplicationName(QStringLiteral("Ludora"));
}

void loadWindowFonts()
{
    // The regular face alone: Wine's bold file draws regular strokes, so bold captions would not look
    // bold. Without it, bold Tahoma is drawn by thickening the regular face.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFileInfo::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}

bool TLudoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        dbw::showError(e);
    }
    return false;
}
