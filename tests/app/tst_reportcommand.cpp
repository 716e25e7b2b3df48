/*
 * Tests the command that writes a patient's reports to PDF files, both by calling
 * reportcommand::run in this process and by starting the built program with its own home and
 * settings. initTestCase fills the test database with two patients and their clinical rows, then
 * writes a settings file naming that database for the program runs. Each run comes back as an
 * Outcome of exit code, standard output and standard error, and PDFs are read back as text with
 * pdftotext. The cases check each report's content, the whole file's order and page numbering, the
 * exit code and single "ludora: " line for each refusal, and that a failed run leaves an existing
 * target untouched.
 */
#include "app/reportcommand.h"
#include "tests/data/datamodulefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <functional>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The text of a PDF as pdftotext reads it back; empty when it cannot.
QString pdfText(const QString& path)
{
    // With -layout, pdftotext keeps the columns in place, and "-" sends the text to standard
    // output. A run that times out after 30 seconds or fails returns an empty string, so every
    // later contains check fails instead of the test crashing. Each page ends with a form feed,
    // which wholeFileInOrder counts.
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The code stays -1 when runProgram's child does not finish normally, so any comparison with an
// expected code fails.
struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

// Returns an empty array when the file cannot be opened.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What lies at a path, not following a link: a character device, a fifo, a folder, a link or a file.
char kindAt(const QString& path)
{
    struct stat status;
    // lstat describes the link itself instead of its target. '-' means nothing is at the path, and
    // anything not listed below, such as a socket or block device, falls through to 'f'.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return '-';
    if (S_ISCHR(status.st_mode))
        return 'c';
    if (S_ISFIFO(status.st_mode))
        return 'p';
    if (S_ISDIR(status.st_mode))
        return 'd';
    if (S_ISLNK(status.st_mode))
        return 'l';
    return 'f';
}

} // namespace

// `ludora --report ...`: the patient's reports written to PDF files without a window.
class TestReportCommand : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { dropDataModule(); }

    void eachReportToAPdf_data();
    void eachReportToAPdf();
    void wholeFileInOrder();
    void refusals_data();
    void refusals();
    void onlyARegularFileIsReplaced_data();
    void onlyARegularFileIsReplaced();
    void binaryHelpArgumentsAndLogin();
    void programReadsTheDatabaseItsSettingsName_data();
    void programReadsTheDatabaseItsSettingsName();
    void programPrintsTheSessionAskedFor();
    void failureKeepsTheExistingFile_data();
    void failureKeepsTheExistingFile();

private:
    // Runs the command in this process, with "ludora" added as the first argument in the
    // program-name position.
    Outcome run(const QStringList& arguments);
    // The program itself, in a home of its own whose settings file names the test database.
    QProcessEnvironment programEnvironment() const;
    // The default program is the built binary. When inChild is set, it runs in the child process
    // before the program starts, which is where resource limits for that child alone can be set.
    Outcome runProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                       const QString& program = QStringLiteral(LUDORA_BINARY),
                       const std::function<void()>& inChild = {});
    QString pdfPath(const QString& name) const { return m_dir.filePath(name + ".pdf"); }

    // Holds config/Ludora/Ludora.conf, the program's home folder and the PDFs the cases write.
    QTemporaryDir m_dir;
};

void TestReportCommand::initTestCase()
{
    setUpDatabase();
    newDataModule();
    dm.reset(); // the command opens its own data module
    // Patient 15 has sessions 1 and 2, and patient 16 has session 3, which lets the cases check
    // that another patient's session is refused and never printed. The two reassessments fall in
    // different years, so a period filter can keep one and drop the other.
    addPatient(15, "Ana Souza", QDate(2007, 5, 10));
    addPatient(16, "Bia Lima", QDate(2008, 1, 1));
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Familiar')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (1, '2008-03-01', "
                   "'10:00', 15, 'early notes')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (2, '2008-03-08', "
                   "'09:00', 15, 'later notes')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (3, '2008-03-09', "
                   "'09:00', 16, 'other patient')");
    direct.execute("INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (4, 15, '2008-03-01', "
                   "'reassessed')");
    direct.execute("INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (5, 15, '2009-03-01', "
                   "'next year')");
    direct.execute(
        "INSERT INTO INDICACAO (ID, PACIENTE, DATA, INDICACAO) VALUES (6, 15, '2008-03-02', 'Fono')");
    direct.execute(
        "INSERT INTO ORIENTACAO (ID, TIPO, PACIENTE, DATA, CONTEUDO) VALUES (7, 1, 15, '2008-03-03', "
        "'talk more')");
    direct.execute("INSERT INTO HISTORICO (ID, PACIENTE, DATA, NOTA) VALUES (8, 15, '2008-03-04', 'remark')");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath("config/Ludora")));
    QVERIFY(QDir().mkpath(m_dir.filePath("home")));
    // The settings file names the test database by host and path, which is how each program run
    // finds the database.
    QVERIFY(writeFile(m_dir.filePath("config/Ludora/Ludora.conf"),
                      "[database]\nhost=localhost\npath=" + QFile::encodeName(db->filePath()) + "\n"));
}

Outcome TestReportCommand::run(const QStringList& arguments)
{
    Outcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    // The streams write straight into the Outcome's strings, and the folder from the fixture is
    // passed in place of the settings the program would read.
    outcome.code = reportcommand::run(QStringList{"ludora"} + arguments, out, err, db->folder());
    return outcome;
}

QProcessEnvironment TestReportCommand::programEnvironment() const
{
    // Only HOME, the config folder and the D-Bus address are overridden. Everything else,
    // including any ISC_ login variables, comes from the test's own environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // no keyring to ask
    return environment;
}

Outcome TestReportCommand::runProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                                      const QString& program, const std::function<void()>& inChild)
{
    QProcess ludora;
    ludora.setProcessEnvironment(environment);
    if (inChild)
        ludora.setChildProcessModifier(inChild);
    ludora.start(program, arguments);
    Outcome outcome;
    // A timeout or a crash returns the default Outcome: code -1 and empty output.
    if (!ludora.waitForFinished(60000) || ludora.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.code = ludora.exitCode();
    outcome.out = QString::fromUtf8(ludora.readAllStandardOutput());
    outcome.err = QString::fromUtf8(ludora.readAllStandardError());
    return outcome;
}

// Each row gives the report name, extra arguments, text the PDF must contain and text it must not.
// Without --session, "sessao" prints the latest session, so "later notes" appears and "early
// notes" does not. The change-history row must leave out patient 16 and that patient's session.
void TestReportCommand::eachReportToAPdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::newRow("ficha") << "ficha" << QStringList{} << QStringList{"General Data", "Ana Souza", "Active"}
                           << QStringList{};
    QTest::newRow("sessao latest") << "sessao" << QStringList{} << QStringList{"later notes", "Ana Souza"}
                                   << QStringList{"early notes"};
    QTest::newRow("sessao chosen") << "sessao" << QStringList{"--session", "1"} << QStringList{"early notes"}
                                   << QStringList{"later notes"};
    QTest::newRow("reavaliacao all dates")
        << "reavaliacao" << QStringList{} << QStringList{"reassessed", "next year", "15/07"} << QStringList{};
    QTest::newRow("reavaliacao period")
        << "reavaliacao" << QStringList{"--from", "01/03/2008", "--to", "31/03/2008"}
        << QStringList{"reassessed"} << QStringList{"next year"};
    QTest::newRow("indicacao") << "indicacao" << QStringList{} << QStringList{"Fono"} << QStringList{};
    QTest::newRow("orientacoes") << "orientacoes" << QStringList{} << QStringList{"talk more", "Familiar"}
                                 << QStringList{};
    QTest::newRow("historico") << "historico" << QStringList{} << QStringList{"remark", "page 1 of 1"}
                               << QStringList{};
    QTest::newRow("historico-alteracoes")
        << "historico-alteracoes" << QStringList{}
        << QStringList{"History of changes", "Patient 15 Ana Souza", "Added: Session of 08/03/2008", "later notes"}
        << QStringList{"other patient", "Bia Lima"};
}

void TestReportCommand::eachReportToAPdf()
{
    QFETCH(QString, name);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    // The file is named after the data tag, so each row writes its own PDF.
    const QString path = pdfPath(QTest::currentDataTag());
    const Outcome outcome = run(QStringList{"--report", name, "--patient", "15", "--pdf", path} + extra);
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    // A successful run writes nothing to standard error.
    QVERIFY(outcome.err.isEmpty());
    const QString text = pdfText(path);
    for (const QString& s : shown)
        QVERIFY2(text.contains(s), qPrintable(s + "\n" + text));
    for (const QString& s : notShown)
        QVERIFY2(!text.contains(s), qPrintable(s));
}

void TestReportCommand::wholeFileInOrder()
{
    const QString path = pdfPath("all");
    const Outcome outcome = run({"--report", "all", "--patient", "15", "--pdf", path});
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    const QString text = pdfText(path);
    // Each part's position must be strictly greater than the previous one. A missing part gives
    // -1, and so does a part found only earlier, so either one fails.
    int at = -1;
    for (const char* part :
         {"General Data", "early notes", "later notes", "Revaluations", "reassessed", "Recommendations",
          "Fono", "Guidelines", "talk more", "Case History", "remark"}) {
        const int next = int(text.indexOf(QLatin1String(part)));
        QVERIFY2(next > at, part);
        at = next;
    }
    QVERIFY(!text.contains("other patient"));
    QCOMPARE(text.count(QChar('\f')), 7); // seven sheets: the record sheet, two sessions, four lists
    // Numbered through the file, not each part on its own.
    const QStringList sheets = text.split(QChar('\f'), Qt::SkipEmptyParts);
    QCOMPARE(sheets.size(), 7);
    for (int n = 1; n <= 7; ++n)
        QVERIFY2(sheets[n - 1].contains(QString("page %1 of 7").arg(n)), qPrintable(sheets[n - 1]));
    // Exactly seven occurrences of "page " means no part adds page numbers of its own beside the
    // file-wide ones.
    QCOMPARE(text.count("page "), 7);
}

// Argument errors expect code 2, a patient or session that does not exist expects 3, and a file
// that cannot be written expects 5. "15;" is not a whole number, and the 30th of February is not a
// date.
void TestReportCommand::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString pdf = "x.pdf";
    QTest::newRow("unknown report") << QStringList{"--report", "fatura", "--patient", "15", "--pdf", pdf} << 2
                                    << "--report needs one of";
    QTest::newRow("no patient") << QStringList{"--report", "ficha", "--pdf", pdf} << 2
                                << "--patient is missing";
    QTest::newRow("patient not a number")
        << QStringList{"--report", "ficha", "--patient", "15;", "--pdf", pdf} << 2
        << "--patient needs a whole number";
    QTest::newRow("no file") << QStringList{"--report", "ficha", "--patient", "15"} << 2
                             << "--pdf FILE is missing";
    QTest::newRow("impossible date") << QStringList{"--report", "indicacao",  "--patient", "15",
                                                    "--from",   "30/02/2008", "--to",      "31/03/2008",
                                                    "--pdf",    pdf}
                                     << 2 << "--from needs a date";
    QTest::newRow("from alone") << QStringList{"--report", "indicacao",  "--patient", "15",
                                               "--from",   "01/02/2008", "--pdf",     pdf}
                                << 2 << "--from and --to go together";
    QTest::newRow("reversed") << QStringList{"--report",   "indicacao", "--patient",  "15",    "--from",
                                             "02/02/2008", "--to",      "01/02/2008", "--pdf", pdf}
                              << 2 << "--from is after --to";
    QTest::newRow("session with ficha")
        << QStringList{"--report", "ficha", "--patient", "15", "--session", "1", "--pdf", pdf} << 2
        << "--session goes with --report sessao";
    QTest::newRow("unknown option") << QStringList{"--report", "ficha", "--patient", "15",
                                                   "--pdf",    pdf,     "--x"}
                                    << 2 << "Unknown option";
    QTest::newRow("unknown patient") << QStringList{"--report", "ficha", "--patient", "999", "--pdf", pdf}
                                     << 3 << "there is no patient number 999";
    QTest::newRow("another patient's session")
        << QStringList{"--report", "sessao", "--patient", "15", "--session", "3", "--pdf", pdf} << 3
        << "session 3 is not one of patient 15's sessions";
    QTest::newRow("unwritable") << QStringList{"--report", "ficha", "--patient",
                                               "15",       "--pdf", "/nonexistent-folder/x.pdf"}
                                << 5 << "Cannot write";
}

void TestReportCommand::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    // The relative "x.pdf" would land in m_dir, so the last check proves that no refused run
    // created it.
    QDir::setCurrent(m_dir.path());
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.err.startsWith("ludora: ") && outcome.err.contains(message), qPrintable(outcome.err));
    // A single newline means the refusal is exactly one line.
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY(!QFile::exists(m_dir.filePath("x.pdf")));
}

void TestReportCommand::onlyARegularFileIsReplaced_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("throughALink");
    // The rows cover four targets, each reached either directly or through a symbolic link, which
    // gives eight rows.
    for (const char* target : {"device", "fifo", "folder", "file"})
        for (bool link : {false, true})
            QTest::addRow("%s%s", link ? "link to a " : "", target) << QString(target) << link;
}

void TestReportCommand::onlyARegularFileIsReplaced()
{
    QFETCH(QString, target);
    QFETCH(bool, throughALink);
    QTemporaryDir dir;
    const QString node = dir.filePath("node");
    const QByteArray name = QFile::encodeName(node);
    char kind = 'f';
    if (target == "device") {
        kind = 'c';
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) // a /dev/null of the test's own
            QSKIP("making a device node needs root");
    } else if (target == "fifo") {
        kind = 'p';
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    } else if (target == "folder") {
        kind = 'd';
        QVERIFY(QDir().mkdir(node));
    } else {
        QVERIFY(writeFile(node, "earlier report"));
    }
    // The link points at the node, so writing through the link would reach the node.
    const QString path = throughALink ? dir.filePath("link") : node;
    if (throughALink)
        QVERIFY(QFile::link(node, path));

    const Outcome outcome = run({"--report", "ficha", "--patient", "15", "--pdf", path});
    // The node must keep its kind, the link must still be a link, and the folder must hold only
    // those entries. System is included so a device or fifo is counted, and any leftover temporary
    // file would show up.
    QCOMPARE(kindAt(node), kind);
    if (throughALink)
        QCOMPARE(kindAt(path), 'l');
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
             throughALink ? 2 : 1);
    // Only a regular file is replaced, even when it is reached through a link: the node itself
    // must now start with %PDF.
    if (kind == 'f') {
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY(contentOf(node).startsWith("%PDF"));
        return;
    }
    // Any other target is refused with code 5 and one line saying it is not a regular file.
    QCOMPARE(outcome.code, 5);
    QVERIFY2(outcome.err.startsWith("ludora: ") && outcome.err.contains("not a regular file"),
             qPrintable(outcome.err));
    QCOMPARE(outcome.err.count('\n'), 1);
}

void TestReportCommand::binaryHelpArgumentsAndLogin()
{
    // --help exits with 0 and lists each option, including "all" among the report names.
    const Outcome help = runProgram({"--help"}, programEnvironment());
    QCOMPARE(help.code, 0);
    for (const char* option : {"--report NAME", "--patient N", "--from", "--session ID", "--pdf FILE", "all"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);

    const Outcome bad =
        runProgram({"--report", "nothing", "--patient", "1", "--pdf", pdfPath("bad")}, programEnvironment());
    QCOMPARE(bad.code, 2);
    QCOMPARE(bad.err.count('\n'), 1);

    // A refused login, or no password at all (nobody to ask): the database failure's own code and one
    // line.
    struct LoginCase
    {
        const char* name;
        const char* password; // nullptr: none in the environment
    };
    for (const LoginCase& c : {LoginCase{"wrong", "not-the-password"}, LoginCase{"none", nullptr}}) {
        QProcessEnvironment environment = programEnvironment();
        // The variable is removed first, so the "none" case runs with no password even when the
        // test's own environment carries one.
        environment.remove("ISC_PASSWORD");
        if (c.password)
            environment.insert("ISC_PASSWORD", c.password);
        const QString pdf = pdfPath(QString::fromLatin1(c.name));
        const Outcome outcome =
            runProgram({"--report", "ficha", "--patient", "15", "--pdf", pdf}, environment);
        QVERIFY2(outcome.code == 4, qPrintable(outcome.err));
        QVERIFY2(outcome.err.startsWith("ludora: cannot ") && outcome.err.count('\n') == 1,
                 qPrintable(outcome.err));
        // The refused password must not be echoed in the error message.
        QVERIFY(!outcome.err.contains("not-the-password"));
        QVERIFY(!QFile::exists(pdf));
    }
}

void TestReportCommand::programReadsTheDatabaseItsSettingsName_data()
{
    QTest::addColumn<bool>("databaseBesideTheProgram");
    QTest::newRow("another database beside the program") << true;
    QTest::newRow("installed: none beside the program") << false;
}

// The settings file of the program's home names the test database; a copy of the program runs from a
// folder of its own, with or without a ludora.fdb of another practice beside it.
void TestReportCommand::programReadsTheDatabaseItsSettingsName()
{
    QFETCH(bool, databaseBesideTheProgram);
    std::unique_ptr<TempDatabase> other;
    QTemporaryDir empty;
    QString folder = empty.path();
    if (databaseBesideTheProgram) {
        // The other database gets the same file name as the program's database and its own patient
        // 15, so a program that picked the database beside itself would print "Other Child".
        other = std::make_unique<TempDatabase>(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
        fb::Connection c;
        c.attach(other->connectString(), TempDatabase::login());
        c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (15, 'Other Child', "
                  "'2015-06-01', '2020-01-01', 'A')");
        folder = other->folder();
    }
    const QString program = QDir(folder).filePath("ludora");
    // QFile::copy does not overwrite an existing file, so the copy fails if a program is already
    // there.
    QVERIFY(QFile::copy(LUDORA_BINARY, program));
    const QString pdf = pdfPath(QTest::currentDataTag());
    const Outcome outcome =
        runProgram({"--report", "ficha", "--patient", "15", "--pdf", pdf}, programEnvironment(), program);
    // The copy is removed before the checks, so a failing check does not leave it behind.
    QFile::remove(program);
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("Ana Souza"), qPrintable(text));
    QVERIFY(!text.contains("Other Child"));
}

void TestReportCommand::programPrintsTheSessionAskedFor()
{
    const QString pdf = pdfPath("chosen session");
    // Session 1 is the earlier of patient 15's two sessions, so its notes and date must appear and
    // the later notes must not.
    const Outcome outcome = runProgram(
        {"--report", "sessao", "--patient", "15", "--session", "1", "--pdf", pdf}, programEnvironment());
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("early notes") && text.contains("01/03/2008"), qPrintable(text));
    QVERIFY(!text.contains("later notes"));
}

void TestReportCommand::failureKeepsTheExistingFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A non-empty password replaces ISC_PASSWORD; the refused one yields code 4.
    QTest::addColumn<QString>("password"); // empty: the test's own
    QTest::addColumn<bool>("smallFilesOnly");
    QTest::addColumn<int>("code");
    QTest::newRow("bad argument") << QStringList{"--report", "fatura", "--patient", "15"} << QString()
                                  << false << 2;
    QTest::newRow("session with another report")
        << QStringList{"--report", "ficha", "--patient", "15", "--session", "1"} << QString() << false << 2;
    QTest::newRow("unknown patient") << QStringList{"--report", "ficha", "--patient", "999"} << QString()
                                     << false << 3;
    QTest::newRow("unknown session") << QStringList{"--report", "sessao",    "--patient",
                                                    "15",       "--session", "999"}
                                     << QString() << false << 3;
    QTest::newRow("another patient's session")
        << QStringList{"--report", "sessao", "--patient", "15", "--session", "3"} << QString() << false << 3;
    QTest::newRow("login refused") << QStringList{"--report", "ficha", "--patient", "15"}
                                   << QString("not-the-password") << false << 4;
    QTest::newRow("not written") << QStringList{"--report", "ficha", "--patient", "15"} << QString() << true
                                 << 5;
}

// Through the program itself: its application object must not take options of the command for its own.
void TestReportCommand::failureKeepsTheExistingFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(bool, smallFilesOnly);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.pdf");
    // The earlier content must survive every failing run byte for byte.
    QVERIFY(writeFile(path, "earlier report"));
    QProcessEnvironment environment = programEnvironment();
    if (!password.isEmpty())
        environment.insert("ISC_PASSWORD", password);
    std::function<void()> inChild;
    if (smallFilesOnly)
        inChild = [] {
            // No file above 4 KB: writing the PDF fails part way, as on a full disk.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    const Outcome outcome = runProgram(arguments + QStringList{"--pdf", path}, environment,
                                       QStringLiteral(LUDORA_BINARY), inChild);
    QVERIFY2(outcome.code == code, qPrintable(QString("%1 %2").arg(outcome.code).arg(outcome.err)));
    QVERIFY2(outcome.err.startsWith("ludora: ") && outcome.err.count('\n') == 1, qPrintable(outcome.err));
    QCOMPARE(contentOf(path), QByteArray("earlier report"));
    // Hidden is included, so a leftover dot-named temporary file would make the list longer than
    // just kept.pdf.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.pdf"});
}

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
