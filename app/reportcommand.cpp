/*
 * Runs the --report command. It parses the options into a Request, opens the data module, checks
 * that the account may read what the report needs, positions the patient and session queries,
 * builds the report and writes it as a PDF. Every failure along the way is thrown as a Failure
 * carrying an exit code and one line of text. run() turns that Failure, or any other exception,
 * into the line on err and the matching code. runRequest() checks the target file before the
 * database is opened, and checks readability before any record is located.
 */
#include "app/reportcommand.h"

#include "data/dmodule.h"
#include "history/historyreport.h"
#include "lib/dataset/error.h"
#include "lib/report/layout.h"
#include "lib/report/pdf_export.h"
#include "lib/report/report_error.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <functional>
#include <map>

namespace reportcommand {

namespace {

using ludora::report::BuiltReport;

// A failure that ends the command with its code and one line for the user.
struct Failure
{
    ExitCode code;
    QString message;
};

// Holds the six single reports plus "all" and "historico-alteracoes"; build() handles "all"
// separately.
const QStringList kReports{"ficha",     "sessao", "reavaliacao", "indicacao", "orientacoes",
                           "historico", "all",    "historico-alteracoes"};

QString helpText()
{
    return QStringLiteral(
        "Usage: ludora [--report NAME --patient N [--from dd/mm/yyyy --to dd/mm/yyyy] [--session ID] --pdf "
        "FILE]\n"
        "\n"
        "Without options the program opens its window. With --report it writes one report of a patient to\n"
        "a PDF file without showing a window, logging in as the window does (ISC_USER / ISC_PASSWORD, or\n"
        "the password kept in the system keyring).\n"
        "\n"
        "  --report NAME   ficha (record sheet), sessao (session), reavaliacao (reassessments),\n"
        "                  indicacao (referrals), orientacoes (guidance), historico (case history),\n"
        "                  or all: the record sheet, every session, then the four follow-up reports;\n"
        "                  historico-alteracoes: the history of changes of the patient's file (who\n"
        "                  changed what and when, with the values before and after)\n"
        "  --patient N     the patient's number\n"
        "  --from, --to    the period of reavaliacao, indicacao and orientacoes, both days included\n"
        "                  (both or neither; without them, every date)\n"
        "  --session ID    the session for sessao, one of the patient's own (default: the latest)\n"
        "  --pdf FILE      the file to write: a new name or a regular file, replaced only once the new\n"
        "                  one is whole; on any failure an existing file is left as it was\n"
        "  --help          this text\n"
        "\n"
        "Exit codes: 0 written, 2 bad argument, 3 unknown patient or session (or a session of another\n"
        "patient), 4 login or database failure, 5 report not built or file not written.\n");
}

// toInt fails on text such as "12a" or an empty string, and 0 or a negative number is refused as
// well; each case ends as BadArgument.
int positiveNumber(const QString& text, const QString& option)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0)
        throw Failure{BadArgument,
                      QStringLiteral("%1 needs a whole number above 0, not \"%2\"").arg(option, text)};
    return value;
}

QDate dayOf(const QString& text, const QString& option)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    // fromString with dd/MM/yyyy treats days that do not exist, such as the 31st of a 30-day
    // month, as invalid. The year bounds match the whole range runRequest() uses when no period is
    // given.
    if (!date.isValid() || date.year() < 1900 || date.year() > 2100)
        throw Failure{
            BadArgument,
            QStringLiteral("%1 needs a date dd/mm/yyyy from 1900 to 2100, not \"%2\"").arg(option, text)};
    return date;
}

struct Request
{
    QString report;
    int patient = 0;
    std::optional<TPeriodo> period;
    int session = 0;
    QString pdf;
};

// The checks run in order and the first failure ends the parse, so a missing --patient is reported
// before a bad --from. --session is accepted only together with sessao.
Request parse(QCommandLineParser& parser)
{
    Request request;
    if (!parser.positionalArguments().isEmpty())
        throw Failure{BadArgument,
                      QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first())};
    request.report = parser.value("report");
    if (!kReports.contains(request.report))
        throw Failure{BadArgument, QStringLiteral("--report needs one of %1").arg(kReports.join(u", "))};
    if (!parser.isSet("patient"))
        throw Failure{BadArgument, QStringLiteral("--patient is missing")};
    request.patient = positiveNumber(parser.value("patient"), "--patient");
    // Giving only one of --from and --to is refused rather than filled in.
    if (parser.isSet("from") != parser.isSet("to"))
        throw Failure{BadArgument, QStringLiteral("--from and --to go together")};
    if (parser.isSet("from")) {
        const QDate from = dayOf(parser.value("from"), "--from");
        const QDate to = dayOf(parser.value("to"), "--to");
        if (from > to)
            throw Failure{BadArgument, QStringLiteral("--from is after --to")};
        // Without both options the period stays empty, and runRequest() later substitutes the
        // range from 1900 to 2100.
        request.period = TPeriodo{ds::toDayCount(from), ds::toDayCount(to)};
    }
    if (parser.isSet("session")) {
        if (request.report != u"sessao")
            throw Failure{BadArgument, QStringLiteral("--session goes with --report sessao")};
        request.session = positiveNumber(parser.value("session"), "--session");
    }
    request.pdf = parser.value("pdf");
    if (request.pdf.isEmpty())
        throw Failure{BadArgument, QStringLiteral("--pdf FILE is missing")};
    return request;
}

// Appends a report's sheets and outline to the whole file.
void append(BuiltReport& whole, const BuiltReport& part)
{
    // A part with errors stops the whole file at its first error, so "all" writes nothing if any
    // one report fails to build.
    if (!part.errors.isEmpty())
        throw Failure{NotWritten, QStringLiteral("the report was not built: %1").arg(part.errors.first())};
    // If the file already holds 3 sheets, an outline entry pointing to the part's page n now
    // points to page n + 3.
    const int offset = int(whole.pages.size());
    whole.pages.append(part.pages);
    for (ludora::report::OutlineEntry entry : part.outline) {
        entry.page += offset;
        whole.outline.append(entry);
    }
    // The first part's title is kept; for "all", build() replaces it afterwards.
    if (whole.title.isEmpty())
        whole.title = part.title;
}

BuiltReport build(Tdm& dm, const Request& request)
{
    // Only the chosen entry's lambda runs, so building the map reads nothing.
    const std::map<QString, std::function<BuiltReport()>> single{
        {"ficha", [&] { return dm.PrintFicha(); }},
        {"sessao", [&] { return dm.PrintSessao(); }},
        {"reavaliacao", [&] { return dm.PrintReavaliacao(); }},
        {"indicacao", [&] { return dm.PrintIndicacao(); }},
        {"orientacoes", [&] { return dm.PrintOrientacoes(); }},
        {"historico", [&] { return dm.PrintHistorico(); }},
        {"historico-alteracoes",
         [&] {
             // The history of changes uses the request's patient number and the located patient
             // row's name for its title.
             return history::historyReport(dm.History().patientHistory(request.patient),
                                           QStringLiteral("Patient %1 %2")
                                               .arg(request.patient)
                                               .arg(dm.qryPacienteNOME->asString()));
         }},
    };
    BuiltReport whole;
    if (request.report != u"all") {
        append(whole, single.at(request.report)());
        return whole;
    }
    append(whole, dm.PrintFicha());
    // "all" steps through every session row, building one session report at each position. With no
    // sessions, only the record sheet and the four follow-up reports are written.
    for (int row = 0; row < dm.qryConsulta.rowCount(); ++row) {
        dm.qryConsulta.moveTo(row);
        append(whole, dm.PrintSessao());
    }
    for (const char* name : {"reavaliacao", "indicacao", "orientacoes", "historico"})
        append(whole, single.at(QString::fromLatin1(name))());
    whole.title = QStringLiteral("Patient file");
    // Each part numbered its own sheets: count them through the file instead.
    ludora::report::numberPages(whole);
    return whole;
}

// A step of writing the file: its failure ends the command as not written.
template <typename Step> void writing(Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        throw Failure{NotWritten, QString::fromUtf8(e.what())};
    }
}

void requireReadable(const Tdm& dm, const QString& report)
{
    // "historico-alteracoes" has no entry here, so no data set is checked for it.
    const std::map<QString, QList<const ds::DataSet*>> needs{
        {"ficha", {&dm.qryRelFicha, &dm.qryRelPais, &dm.qryRelIrmaos}},
        {"sessao", {&dm.qryRelSessao, &dm.qryRelSessaoDet}},
        {"reavaliacao", {&dm.qryRelReavaliacao}},
        {"indicacao", {&dm.qryRelIndicacao}},
        {"orientacoes", {&dm.qryRelOrientacoes}},
        {"historico", {&dm.qryRelHistorico}},
    };
    // "all" checks every entry, while any other report checks only its own. The first refusal
    // found ends the command as NoDatabase with the module's own text.
    for (const auto& [name, dataSets] : needs) {
        if (report != name && report != u"all")
            continue;
        for (const ds::DataSet* d : dataSets)
            if (const QString refusal = dm.ReadRefusal(*d); !refusal.isEmpty())
                throw Failure{NoDatabase, refusal};
    }
}

void runRequest(const Request& request, const QString& programFolder)
{
    // Before the database is read: a device, a fifo or a folder is refused at once.
    writing([&] { ludora::report::checkPdfTarget(request.pdf); });
    Tdm dm(programFolder);
    try {
        // A ds::Abort is reported as a login failure and any other std::exception with its own
        // text; both end as NoDatabase.
        dm.qryPaciente.open();
    } catch (const ds::Abort&) {
        // Nobody can be asked here: no password at hand, or the server refused the one given.
        throw Failure{NoDatabase,
                      QStringLiteral("cannot log in to the database: no password was given or the "
                                     "server refused it (set ISC_PASSWORD, or let the program keep "
                                     "it in the keyring)")};
    } catch (const std::exception& e) {
        throw Failure{NoDatabase,
                      QStringLiteral("cannot open the database: %1").arg(QString::fromUtf8(e.what()))};
    }
    // What the account may not read is refused whole, before anything is read or written.
    requireReadable(dm, request.report);
    // locate() moves qryPaciente to the patient. A number that is not found ends as UnknownRecord
    // before the period is set.
    if (!dm.qryPaciente.locate(QStringLiteral("ID"), request.patient))
        throw Failure{UnknownRecord, QStringLiteral("there is no patient number %1").arg(request.patient)};
    // Every date unless a period is given.
    dm.Periodo = request.period.value_or(
        TPeriodo{ds::toDayCount(QDate(1900, 1, 1)), ds::toDayCount(QDate(2100, 12, 31))});
    // A requested session that qryConsulta cannot locate by ID ends as UnknownRecord. Without
    // --session, the query's last row is taken, but only when the query is open.
    if (request.session > 0) {
        if (!dm.qryConsulta.locate(QStringLiteral("ID"), request.session))
            throw Failure{UnknownRecord, QStringLiteral("session %1 is not one of patient %2's sessions")
                                             .arg(request.session)
                                             .arg(request.patient)};
    } else if (dm.qryConsulta.isActive()) {
        dm.qryConsulta.last();
    }
    const BuiltReport report = build(dm, request);
    writing([&] { ludora::report::exportPdf(report, request.pdf); });
}

int fail(QTextStream& err, ExitCode code, QString message)
{
    // Line breaks in the message become spaces, so each failure stays on one line after the
    // "ludora: " prefix.
    err << "ludora: " << message.replace(u'\n', u' ') << '\n';
    err.flush();
    return code;
}

} // namespace

bool wanted(const QStringList& arguments)
{
    // The first argument is the program and is skipped. Any argument starting with --report,
    // "--report=ficha" included, or --help or -h selects this command.
    for (const QString& argument : arguments.mid(1))
        if (argument.startsWith(u"--report") || argument == u"--help" || argument == u"-h")
            return true;
    return false;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& programFolder)
{
    QCommandLineParser parser;
    // Single-dash words are read as long options, so -report works like --report instead of being
    // split into single letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        {"report", "report", "NAME"},
        {"patient", "patient", "N"},
        {"from", "from", "dd/mm/yyyy"},
        {"to", "to", "dd/mm/yyyy"},
        {"session", "session", "ID"},
        {"pdf", "pdf", "FILE"},
        {{"h", "help"}, "help"},
    });
    try {
        // A failed parse, such as an unknown option or an option missing its value, is reported
        // with the parser's own text as BadArgument.
        if (!parser.parse(arguments))
            throw Failure{BadArgument, parser.errorText()};
        // --help wins over every other option: the help text is written and Done is returned
        // without checking anything else.
        if (parser.isSet("help")) {
            out << helpText();
            out.flush();
            return Done;
        }
        runRequest(parse(parser), programFolder);
        return Done;
    } catch (const Failure& failure) {
        return fail(err, failure.code, failure.message);
    } catch (const ds::Abort&) {
        // A ds::Abort that escapes after the login counts as a file not written, with the word
        // "stopped".
        return fail(err, NotWritten, QStringLiteral("stopped"));
    } catch (const std::exception& e) {
        return fail(err, NotWritten, QString::fromUtf8(e.what()));
    }
}

} // namespace reportcommand
