/*
 * Runs the command-line backup and verify modes without any window. run parses the options, gets
 * the passphrase key, logs into the database as an administrator, then either backs up (backUp) or
 * restores into a scratch database (verify) and prints one line of counts. Each failure along the
 * way is thrown as a Failure holding its exit code and message, caught in run and written to err
 * as a single line. wanted lets the caller decide beforehand whether to take this path at all.
 */
#include "vault/backupcommand.h"

#include "data/dmodule.h"
#include "lib/dataset/dberror.h"
#include "maintenance/restorejob.h"
#include "vault/backupformat.h"
#include "vault/nightlybackup.h"
#include "vault/passphrase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace backupcommand {

namespace {

// Thrown by the helpers below and caught in run, whose return value becomes the exit code.
struct Failure
{
    ExitCode code;
    QString message;
};

// Day first, 24-hour clock.
const QString kMadeFormat = QStringLiteral("dd/MM/yyyy hh:mm");

QString helpText()
{
    return QStringLiteral(
        "Usage: ludora --backup FOLDER-OR-FILE [--passphrase-file FILE]\n"
        "       ludora --verify-backup FILE [--passphrase-file FILE]\n"
        "\n"
        "--backup makes an encrypted backup of the database the settings name and verifies it by a restore\n"
        "into a scratch database. Into a FOLDER it is named after its time, and the folder keeps the last 7\n"
        "daily and 4 weekly backups; a FILE is replaced only by a verified backup.\n"
        "--verify-backup restores FILE into a scratch database and counts every table.\n"
        "The login is that of an administrator of the practice (ISC_USER / ISC_PASSWORD, or the keyring).\n"
        "The backup passphrase comes from the keyring, or from --passphrase-file, a file only its owner may\n"
        "read.\n"
        "\n"
        "Exit codes: 0 done, 2 bad argument or no passphrase, 3 backup unreadable (another passphrase,\n"
        "changed, cut off, not Ludora's), 4 login or database failure, 5 backup not made or not verified.\n");
}

QString verifiedLine(qint64 patients, qint64 sessions, const QDateTime& made)
{
    return QStringLiteral("Backup verified: %1 patients, %2 sessions, made %3")
        .arg(patients)
        .arg(sessions)
        .arg(made.isValid() ? made.toString(kMadeFormat) : QStringLiteral("on an unknown day"));
}

// Joins the user message and its detail, whitespace collapsed, in brackets, so one error fits one
// output line.
QString inOneLine(const std::exception& e)
{
    const ds::UserMessage message = ds::userMessage(e);
    QString line = message.text;
    if (!message.detail.isEmpty())
        line += QStringLiteral(" (") + message.detail.simplified() + QLatin1Char(')');
    return line;
}

// `required`: nothing can be done without it (a plain backup made before backups were encrypted is
// verified without).
std::shared_ptr<vault::BackupKey> passphrase(const QCommandLineParser& parser, bool required)
{
    // A passphrase file is taken into the store first, so practiceKey below can use it; a
    // ds::Error while reading it becomes BadArgument (exit 2).
    if (parser.isSet("passphrase-file")) {
        try {
            vault::passphrases().useFile(parser.value("passphrase-file"));
        } catch (const ds::Error& e) {
            throw Failure{BadArgument, e.message()};
        }
    }
    std::shared_ptr<vault::BackupKey> key = vault::passphrases().practiceKey();
    // When not required, a missing key is returned as null and passed on as it is.
    if (!key && required)
        throw Failure{BadArgument, QStringLiteral("no backup passphrase: the keyring holds none; set it in "
                                                  "Tools > Backup > Passphrase, or give --passphrase-file")};
    return key;
}

void logIn(Tdm& dm)
{
    // ds::Abort, ds::NotPermitted and any other exception all become NoDatabase, each with its own
    // message.
    try {
        dm.Connect();
        dm.AdministratorLogin();
    } catch (const ds::Abort&) {
        throw Failure{NoDatabase,
                      QStringLiteral("cannot log in to the database: no password was given or the "
                                     "server refused it (set ISC_USER and ISC_PASSWORD to an "
                                     "administrator's login, or keep it in the keyring)")};
    } catch (const ds::NotPermitted& e) {
        throw Failure{NoDatabase,
                      QStringLiteral("%1 Backups are made with an administrator's login.").arg(e.message())};
    } catch (const std::exception& e) {
        throw Failure{NoDatabase, QStringLiteral("cannot open the database: %1").arg(inOneLine(e))};
    }
}

QString gbakTool()
{
    // gbak is looked for from the program's folder; not finding it is NotMade.
    const QString gbak = maint::findGbak(QCoreApplication::applicationDirPath());
    if (gbak.isEmpty())
        throw Failure{NotMade, maint::kGbakNotFound};
    return gbak;
}

int backUp(const QString& target, const std::shared_ptr<vault::BackupKey>& key, Tdm& dm, QTextStream& out)
{
    const QString gbak = gbakTool();
    vault::NightlyBackup nightly(dm, gbak, key);
    maint::BackupOutcome made;
    try {
        // A folder (or a name ending in a slash: a folder that may not be there) gets a backup named after
        // its time and is rotated; a file is replaced.
        if (QFileInfo(target).isDir() || target.endsWith(u'/'))
            made = nightly.run(target).backup;
        else
            made = nightly.runToFile(target);
    } catch (const std::exception& e) {
        throw Failure{NotMade, inOneLine(e)};
    }
    // Names the file actually written, which for a folder target is the newly named backup.
    out << verifiedLine(made.patients(), made.sessions(), made.made) << " (" << made.file << ")\n";
    return Done;
}

int verify(const QString& file, const std::shared_ptr<vault::BackupKey>& key, Tdm& dm, QTextStream& out)
{
    // Checked before gbak is looked for, so a wrong path is reported as a bad argument.
    if (!QFileInfo(file).isFile())
        throw Failure{BadArgument, QStringLiteral("%1 is not a file").arg(file)};
    const QString gbak = gbakTool();
    maint::RestoreJob job(dm, gbak, key);
    try {
        const maint::ProvenBackup proven = job.prove(file);
        out << verifiedLine(proven.patients(), proven.sessions(), proven.made) << '\n';
    } catch (const vault::Unreadable& e) {
        // An unreadable backup gets exit 3 with its detail; a refused permission counts as a
        // database failure, and any other error as unreadable.
        throw Failure{Unreadable, e.message() + QStringLiteral(" (") + e.detail() + QLatin1Char(')')};
    } catch (const ds::NotPermitted& e) {
        throw Failure{NoDatabase, e.message()};
    } catch (const std::exception& e) {
        throw Failure{Unreadable, inOneLine(e)};
    }
    return Done;
}

int fail(QTextStream& err, ExitCode code, QString message)
{
    // Newlines become spaces so each failure is one line after the "ludora: " prefix.
    err << "ludora: " << message.replace(u'\n', u' ') << '\n';
    err.flush();
    return code;
}

} // namespace

bool wanted(const QStringList& arguments)
{
    // The first argument, the program name, is skipped; the prefix test also takes forms such as
    // --backup=FOLDER.
    for (const QString& argument : arguments.mid(1))
        if (argument.startsWith(u"--backup") || argument.startsWith(u"--verify-backup"))
            return true;
    return false;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& programFolder)
{
    QCommandLineParser parser;
    // Single-dash words parse as long options, so -backup works as --backup.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        {"backup", "backup", "FOLDER-OR-FILE"},
        {"verify-backup", "verify-backup", "FILE"},
        {"passphrase-file", "passphrase-file", "FILE"},
        {{"h", "help"}, "help"},
    });
    try {
        if (!parser.parse(arguments))
            throw Failure{BadArgument, parser.errorText()};
        if (parser.isSet("help")) {
            out << helpText();
            out.flush();
            return Done;
        }
        if (!parser.positionalArguments().isEmpty())
            throw Failure{
                BadArgument,
                QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};
        // Equal means both or neither was given; exactly one is required.
        if (parser.isSet("backup") == parser.isSet("verify-backup"))
            throw Failure{BadArgument,
                          QStringLiteral("give either --backup FOLDER-OR-FILE or --verify-backup FILE")};
        const QString target = parser.value(parser.isSet("backup") ? "backup" : "verify-backup");
        // An empty value, e.g. --backup=, is refused here.
        if (target.isEmpty())
            throw Failure{BadArgument, QStringLiteral("the backup's folder or file is missing")};
        const bool backingUp = parser.isSet("backup");
        const std::shared_ptr<vault::BackupKey> key =
            passphrase(parser, backingUp || vault::kindOfFile(target) != vault::FileKind::Plain);
        // The database is touched only after the arguments and passphrase are settled, so argument
        // errors never reach it.
        Tdm dm(programFolder);
        logIn(dm);
        const int code = backingUp ? backUp(target, key, dm, out) : verify(target, key, dm, out);
        out.flush();
        return code;
    } catch (const Failure& failure) {
        return fail(err, failure.code, failure.message);
    } catch (const ds::Abort&) {
        return fail(err, NotMade, QStringLiteral("stopped"));
    } catch (const std::exception& e) {
        return fail(err, NotMade, inOneLine(e));
    }
}

} // namespace backupcommand
