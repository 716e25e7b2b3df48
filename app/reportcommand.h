#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// `ludora --report NAME --patient N [--from dd/mm/yyyy --to dd/mm/yyyy] [--session ID] --pdf FILE`:
// one of the patient's reports, or `all` of them, written to a PDF file without showing a window.
namespace reportcommand {

enum ExitCode
{
    Done = 0,
    BadArgument = 2,
    UnknownRecord = 3, // no such patient, or a session of another patient
    NoDatabase = 4,    // the login failed or the database could not be reached
    NotWritten = 5     // the report could not be built or the file not written
};

// Whether the command line asks for the command (or its help) rather than the window.
bool wanted(const QStringList& arguments);

// Runs the command on the command line as given to the program. The database is the one the settings
// name, as for the window (the application named with nameApplication first), unless `programFolder`
// says where ludora.fdb lies. Messages go to `err`, one line each; the help text to `out`. Needs a
// QGuiApplication.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err,
        const QString& programFolder = QString());

} // namespace reportcommand
