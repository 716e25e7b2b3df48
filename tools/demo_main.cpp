// Fills a Ludora database with invented demo data, and with --accounts makes two demo accounts (a
// therapist and a receptionist) with new random passwords, printed once.
//   ludora-demo [--patients N] [--sessions N] [--seed N] [--accounts] DATABASE_FILE
// The login comes from ISC_USER / ISC_PASSWORD.
#include "accounts/accessschema.h"
#include "accounts/accountstore.h"
#include "accounts/roles.h"
#include "lib/firebird/error.h"
#include "tools/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QUuid>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Fills a Ludora database with invented patients.");
    parser.addHelpOption();
    parser.addOption({"patients", "Number of patients.", "N", "40"});
    parser.addOption({"sessions", "Sessions per patient.", "N", "8"});
    parser.addOption({"seed", "Random seed.", "N", "1"});
    parser.addOption({"accounts", "Also make a demo therapist and a demo receptionist."});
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
        QTextStream out(stdout);
        out << "Demo data: " << options.patients << " patients\n";
        if (parser.isSet("accounts")) {
            accounts::ensureAccess(c);
            const std::pair<const char*, accounts::Role> demo[] = {
                {"DEMO_TERAPEUTA", accounts::Role::Therapist}, {"DEMO_RECEPCAO", accounts::Role::Reception}};
            for (const auto& [name, role] : demo) {
                // A new password each time: a demo database keeps no password anyone could look up. The
                // server's users outlive a database: an earlier demo's account is taken over.
                const QString password = QUuid::createUuid().toString(QUuid::Id128).left(12);
                accounts::executeUserStatement(
                    c, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2' TAGS (LUDORA_NAME = 'Demo %3')")
                           .arg(QLatin1String(name), password, accounts::roleWords(role)));
                c.execute(
                    QStringLiteral("GRANT %1 TO USER %2").arg(accounts::roleName(role), QLatin1String(name)));
                out << "Demo account, " << accounts::roleWords(role) << ": log in as " << name
                    << " with the password " << password << "\n";
            }
        }
    } catch (const std::exception& e) {
        err << "ludora-demo: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
