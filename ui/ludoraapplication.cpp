#include "ui/ludoraapplication.h"

#include "lib/dbwidgets/errors.h"

#include <QDir>
#include <QFontDatabase>

TLudoraApplication::TLudoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Ludora"));
    // The name is also the message boxes' title. No display name: the window system would append it to
    // every window's title ("About — Ludora").
    setApplicationName(QStringLiteral("Ludora"));
    // The windows are laid out for Tahoma; Wine's metric-compatible copy lies outside the system's font
    // folders.
    const QDir wineFonts(QStringLiteral("/usr/share/wine/fonts"));
    for (const QString& file : wineFonts.entryList({QStringLiteral("tahoma*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(wineFonts.absoluteFilePath(file));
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
