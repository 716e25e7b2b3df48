// Fills a Ludora database with invented demo data.
//   ludora-demo [--patients N] [--sessions N] [--seed N] DATABASE_FILE
// The login comes from ISC_USER / ISC_PASSWORD.
#include "lib/firebird/error.h"
#include "tools/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Fills a Ludora database with invented patients.");
    parser.addHelpOption();
    parser.addOption({"patients", "Number of patients.", "N", "40"});
    parser.addOption({"sessions", "Sessions per patient.", "N", "8"});
    parser.addOption({"seed", "Random seed.", "N", "1"});
    parser.addPositionalArgument("database", "The database file.");
    parser.process(app);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1 || !qEnvironmentVariableIsSet("ISC_PASSWORD")) {
        err << "usage: ludora-demo [--patients N] [--sessions N] DATABASE_FILE (with ISC_USER and "
               "ISC_PASSWORD set)\n";
        return 2;
    }
    DemoOptions options;
    options.patients = parser.value("patients").toInt();
    options.sessionsPerPatient = parser.value("sessions").toInt();
    options.seed = parser.value("seed").toUInt();
    try {
        fb::Connection c;
        c.attach("localhost:" + QFileInfo(parser.positionalArguments().first()).absoluteFilePath(),
                 {qEnvironmentVariable("ISC_USER", "SYSDBA"), qEnvironmentVariable("ISC_PASSWORD")});
        fillDemoData(c, options);
        QTextStream(stdout) << "Demo data: " << options.patients << " patients\n";
    } catch (const std::exception& e) {
        err << "ludora-demo: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
