// `ludora --backup` and `ludora --verify-backup`, the program itself run as a timer would run it: the
// line it prints, its exit codes, and the passphrase file taken only when it is its owner's alone.
#include "tests/data/datamodulefixture.h"
#include "vault/backupformat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds the result of one run of the program; code stays -1, with empty out and err, when the run
// timed out or did not exit normally, so the test then fails against any expected exit code.
struct Outcome
{
    int code = -1;
    QString out;
    QString err;
};

// Permissions are set after the file is opened and before the content is written, so each
// passphrase is only ever in a file with its final mode; the result is false if opening, setting
// permissions or writing all the bytes fails.
bool writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.setPermissions(permissions) &&
           file.write(content) == content.size();
}

// Read and write for the owner only, the mode a passphrase file must have to be taken;
// readable-passphrase adds ReadOther so that it is refused.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

class TestBackupCommand : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { dropDataModule(); }

    void backupThenVerify();
    void exitCodes_data();
    void exitCodes();

private:
    // Runs the built program once with the given arguments, logged into the database as the given
    // account, and returns what it printed and its exit code.
    Outcome ludora(const QStringList& arguments,
                   TempDatabase::Account account = TempDatabase::Account::Administrator);
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestBackupCommand::initTestCase()
{
    setUpDatabase();
    newDataModule();
    dm.reset();
    addPatient(15, "Ana Souza");
    addPatient(16, "Bia Lima");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (1, '2026-03-01', 15)");
    direct.detach(); // the backup is made while nobody else works, as at night
    // config/Ludora is where the program finds Ludora.conf, because ludora() points
    // XDG_CONFIG_HOME at the config directory.
    QVERIFY(QDir().mkpath(path("config/Ludora")));
    QVERIFY(QDir().mkpath(path("home")));
    QVERIFY(QDir().mkpath(path("backups")));
    // The configuration sends the program to the test database file that setUpDatabase made.
    QVERIFY(writeFile(path("config/Ludora/Ludora.conf"),
                      "[database]\nhost=localhost\npath=" + QFile::encodeName(db->filePath()) + "\n",
                      kOwnerOnly));
    QVERIFY(writeFile(path("passphrase"), "correct horse battery staple\n", kOwnerOnly));
    QVERIFY(writeFile(path("other-passphrase"), "another practice's passphrase\n", kOwnerOnly));
    QVERIFY(writeFile(path("readable-passphrase"), "correct horse battery staple\n",
                      kOwnerOnly | QFile::ReadOther));
}

Outcome TestBackupCommand::ludora(const QStringList& arguments, TempDatabase::Account account)
{
    // The system environment is kept, but HOME and the XDG directories are moved into m_dir, so
    // the program reads the configuration written here and writes nothing into the real home.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", path("home"));
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("XDG_DATA_HOME", path("data"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"); // no keyring to ask
    // The database login comes from ISC_USER and ISC_PASSWORD; the therapist's account is the one
    // that is refused with code 4.
    const fb::Login login = TempDatabase::account(account);
    environment.insert("ISC_USER", login.user);
    environment.insert("ISC_PASSWORD", login.password);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LUDORA_BINARY), arguments);
    Outcome outcome;
    // The wait is 120000 ms, two minutes.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.code = program.exitCode();
    outcome.out = QString::fromUtf8(program.readAllStandardOutput());
    outcome.err = QString::fromUtf8(program.readAllStandardError());
    return outcome;
}

void TestBackupCommand::backupThenVerify()
{
    // The target is a directory, so the program names the file; that is why it is looked up with
    // the pattern ludora-*.bak.
    const Outcome made = ludora({"--backup", path("backups"), "--passphrase-file", path("passphrase")});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    // The counts are those added in initTestCase: patients 15 and 16 and session 1.
    static const QRegularExpression line(
        QStringLiteral("^Backup verified: 2 patients, 1 sessions, made \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    QVERIFY2(line.match(made.out).hasMatch(), qPrintable(made.out));
    const QStringList files = QDir(path("backups")).entryList({"ludora-*.bak"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString file = QDir(path("backups")).filePath(files[0]);
    // The file must be the encrypted kind, not the database's plain backup.
    QCOMPARE(vault::kindOfFile(file), vault::FileKind::Encrypted);

    const Outcome verified = ludora({"--verify-backup", file, "--passphrase-file", path("passphrase")});
    QVERIFY2(verified.code == 0, qPrintable(verified.err));
    QVERIFY2(line.match(verified.out).hasMatch(), qPrintable(verified.out));
    // A verification prints exactly one line and nothing on standard error.
    QCOMPARE(verified.out.count(u'\n'), 1);
    QCOMPARE(verified.err, QString());
}

void TestBackupCommand::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    const int administrator = int(TempDatabase::Account::Administrator);
    // The rows only name paths; one.bak and changed.bak are made in exitCodes when its first row
    // runs.
    const QString backup = m_dir.filePath("one.bak");
    const QString passphrase = m_dir.filePath("passphrase");
    // The rows expect code 2 for a wrong command line or passphrase, 3 for a backup that cannot be
    // read, 4 for a login that is not the administrator, and 5 for a destination that is not
    // there.
    QTest::newRow("a passphrase file others may read")
        << QStringList{"--backup", backup, "--passphrase-file", m_dir.filePath("readable-passphrase")}
        << administrator << 2 << "may be read by others";
    QTest::newRow("no passphrase at all")
        << QStringList{"--backup", backup} << administrator << 2 << "no backup passphrase";
    QTest::newRow("a passphrase as an argument")
        << QStringList{"--backup", backup, "--passphrase", "correct horse battery staple"} << administrator
        << 2 << "Unknown option";
    QTest::newRow("both verbs") << QStringList{"--backup", backup, "--verify-backup", backup} << administrator
                                << 2 << "either";
    QTest::newRow("verified with another passphrase")
        << QStringList{"--verify-backup", backup, "--passphrase-file", m_dir.filePath("other-passphrase")}
        << administrator << 3 << "cannot be read with this passphrase";
    QTest::newRow("a changed byte") << QStringList{"--verify-backup", m_dir.filePath("changed.bak"),
                                                   "--passphrase-file", passphrase}
                                    << administrator << 3 << "or it was changed";
    QTest::newRow("not a backup") << QStringList{"--verify-backup",
                                                 m_dir.filePath("config/Ludora/Ludora.conf"),
                                                 "--passphrase-file", passphrase}
                                  << administrator << 3 << "not a backup";
    QTest::newRow("a therapist's login")
        << QStringList{"--backup", m_dir.filePath("therapist.bak"), "--passphrase-file", passphrase}
        << int(TempDatabase::Account::Therapist) << 4 << "administrator";
    QTest::newRow("the stick not there")
        << QStringList{"--backup", "/media/no-such-stick/", "--passphrase-file", passphrase} << administrator
        << 5 << "is not there";
}

void TestBackupCommand::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, account);
    QFETCH(int, code);
    QFETCH(QString, said);
    // A good backup to verify, and a copy of it with one byte changed.
    if (!QFileInfo::exists(path("one.bak"))) {
        // Made only once: later rows find one.bak and reuse it, together with changed.bak.
        const Outcome made = ludora({"--backup", path("one.bak"), "--passphrase-file", path("passphrase")});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QFile one(path("one.bak"));
        QVERIFY(one.open(QIODevice::ReadOnly));
        QByteArray bytes = one.readAll();
        // The byte at half the size is changed in a single bit (XOR 0x10); for a file of 1000
        // bytes this is byte 500.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        QVERIFY(writeFile(path("changed.bak"), bytes, kOwnerOnly));
    }
    // Removed before each row, so the check at the end sees only a file that this run wrote.
    QFile::remove(path("therapist.bak"));
    // The bytes of one.bak before the run; the first row asks for a backup into one.bak and must
    // leave it as it was.
    const QByteArray before = [&] {
        QFile one(path("one.bak"));
        return one.open(QIODevice::ReadOnly) ? one.readAll() : QByteArray();
    }();

    const Outcome outcome = ludora(arguments, TempDatabase::Account(account));
    QCOMPARE(outcome.code, code);
    QCOMPARE(outcome.out, QString());
    // Every refusal is a single line on standard error that starts with "ludora: ", with nothing
    // on standard output.
    QVERIFY2(outcome.err.startsWith(QStringLiteral("ludora: ")) && outcome.err.count(u'\n') == 1,
             qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    // A refused backup leaves the file as it was, and writes none where there was none.
    QFile one(path("one.bak"));
    QVERIFY(one.open(QIODevice::ReadOnly));
    QCOMPARE(one.readAll(), before);
    QVERIFY(!QFileInfo::exists(path("therapist.bak")));
}

// The program under test is run as a separate process, so this test needs no GUI application
// object.
QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_backupcommand.moc"
