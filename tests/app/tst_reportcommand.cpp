#include "app/reportcommand.h"
#include "tests/data/datamodulefixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// The text of a PDF as pdftotext reads it back; empty when it cannot.
QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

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
    void failureLeavesTheExistingFileAlone();
    void binaryHelpArgumentsAndLogin();

private:
    Outcome run(const QStringList& arguments);
    QString pdfPath(const QString& name) const { return m_dir.filePath(name + ".pdf"); }

    QTemporaryDir m_dir;
};

void TestReportCommand::initTestCase()
{
    setUpDatabase();
    newDataModule();
    dm.reset(); // the command opens its own data module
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
}

Outcome TestReportCommand::run(const QStringList& arguments)
{
    Outcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    outcome.code = reportcommand::run(QStringList{"ludora"} + arguments, out, err, db->folder());
    return outcome;
}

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
}

void TestReportCommand::eachReportToAPdf()
{
    QFETCH(QString, name);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    const QString path = pdfPath(QTest::currentDataTag());
    const Outcome outcome = run(QStringList{"--report", name, "--patient", "15", "--pdf", path} + extra);
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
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
}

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
    QDir::setCurrent(m_dir.path());
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.err.startsWith("ludora: ") && outcome.err.contains(message), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count('\n'), 1);
    QVERIFY(!QFile::exists(m_dir.filePath("x.pdf")));
}

void TestReportCommand::failureLeavesTheExistingFileAlone()
{
    const QString path = pdfPath("kept");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("earlier report");
    file.close();
    QCOMPARE(run({"--report", "ficha", "--patient", "999", "--pdf", path}).code, 3);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier report"));
}

void TestReportCommand::binaryHelpArgumentsAndLogin()
{
    QProcess ludora;
    ludora.start(LUDORA_BINARY, {"--help"});
    QVERIFY(ludora.waitForFinished(30000));
    QCOMPARE(ludora.exitCode(), 0);
    const QString help = QString::fromUtf8(ludora.readAllStandardOutput());
    for (const char* option : {"--report NAME", "--patient N", "--from", "--session ID", "--pdf FILE", "all"})
        QVERIFY2(help.contains(QLatin1String(option)), option);

    ludora.start(LUDORA_BINARY, {"--report", "nothing", "--patient", "1", "--pdf", pdfPath("bad")});
    QVERIFY(ludora.waitForFinished(30000));
    QCOMPARE(ludora.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(ludora.readAllStandardError()).count('\n'), 1);

    // No database next to the binary, a refused login, or no password at all (nobody to ask): the
    // database failure's own code and one line.
    struct LoginCase
    {
        const char* name;
        const char* password; // nullptr: none in the environment
    };
    for (const LoginCase& c : {LoginCase{"wrong", "not-the-password"}, LoginCase{"none", nullptr}}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ISC_PASSWORD");
        if (c.password)
            environment.insert("ISC_PASSWORD", c.password);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // no keyring to ask
        ludora.setProcessEnvironment(environment);
        const QString pdf = pdfPath(QString::fromLatin1(c.name));
        ludora.start(LUDORA_BINARY, {"--report", "ficha", "--patient", "1", "--pdf", pdf});
        QVERIFY(ludora.waitForFinished(30000));
        const QString err = QString::fromUtf8(ludora.readAllStandardError());
        QVERIFY2(ludora.exitCode() == 4, qPrintable(err));
        QVERIFY2(err.startsWith("ludora: cannot ") && err.count('\n') == 1, qPrintable(err));
        QVERIFY(!err.contains("not-the-password"));
        QVERIFY(!QFile::exists(pdf));
    }
}

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
