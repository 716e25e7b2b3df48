#pragma once

#include <QApplication>

// The application object: a failure that escapes an event handler reaches the error display instead
// of ending the program, and the program goes on with its data as it was.
class TLudoraApplication : public QApplication
{
public:
    TLudoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Names the program for its settings (QSettings without arguments): the window and the report command
// read the same file. The application object does this at start.
void nameApplication();

// The windows are laid out for Tahoma: loads Wine's metric-compatible copy, which lies outside the
// system's font folders (the application object does this at start).
void loadWindowFonts();
