// Backup and restore through the real gbak and the local server: backups that restore and are
// verified, files and data left untouched by every failure, refused restores, the password kept off
// command lines and out of other processes' environments, and the start-up offer.
#include "lib/interaction/prompts.h"
#include "maintenance/backupcommands.h"
#include "maintenance/gbak.h"
#include "maintenance/gbakjob.h"
#include "maintenance/restorejob.h"
#include "tests/data/datamodulefixture.h"
#include "vault/backupformat.h"
#include "vault/passphrase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <memory>
#include <set>

namespace {

// Returns an empty array when the file cannot be opened, so a /proc entry whose process ended
// between listing and reading simply yields nothing.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here returns only from this helper; the failure is recorded and the calling
// test goes on. Truncate makes any earlier content disappear, so a test can replace a file's whole
// content.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A stand-in for gbak: a shell script that does `body`. $last is the last argument (the database
// written, or "stdout"); the backup comes on its input and goes on its output, as for the real tool,
// which `exec /usr/bin/gbak "$@"` runs (the password's pipe inherited).
QString writeStandIn(const QString& folder, const QByteArray& body)
{
    const QString path = folder + QStringLiteral("/gbak");
    // The `for last; do :; done` loop walks the positional parameters and leaves the final one in
    // $last; the body follows as given, so it can test $1 for the mode switch (-b for a backup,
    // -rep for a replacement).
    writeFile(path, "#!/bin/sh\nfor last; do :; done\n" + body + "\n");
    // Owner-only permissions with execute: the script runs through its #! line when the commands
    // start it as the tool.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Reads the parent pid from /proc/<pid>/status; mid(5) skips the five characters of "PPid:".
// Returns 0 when the process is gone or has no such line, which ends the ancestor walk in
// lookAtProcesses because that loop stops once the pid is not above 1.
qint64 parentOf(qint64 pid)
{
    const QByteArray status = readAll(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    return 0;
}

// What a look at every process found while the tool ran.
struct ProcessLook
{
    // Counts calls, one per tool start; passwordOnNoCommandLineAndInNoOtherEnvironment expects 5.
    int looks = 0;
    // Holds each offending command line with its NUL separators turned into spaces, so a failure
    // message is readable.
    QStringList commandLinesWithPassword;
    QStringList childEnvironmentsWithPassword; // the tool's, or any other child of this test
};

// Called on each toolStarted signal with the tool's pid; scans every numeric /proc entry once and
// records any command line holding the password, and any descendant of this test (or the tool
// itself) whose environment holds it.
void lookAtProcesses(ProcessLook& look, qint64 toolPid)
{
    // The password is taken from this test's own environment; the test that calls this first
    // checks it is not empty.
    const QByteArray password = qgetenv("ISC_PASSWORD");
    ++look.looks;
    const qint64 self = getpid();
    // The pattern keeps only process directories; entries such as "self" are skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QByteArray cmdline = readAll(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // cmdline holds the arguments separated by NUL bytes; the raw bytes are searched, so the
        // password is found in any single argument.
        if (cmdline.contains(password))
            look.commandLinesWithPassword << QString::fromLocal8Bit(cmdline).replace(QChar(0), QChar(' '));
        // The test itself was started with the password in its environment; its children must not be.
        qint64 up = pid.toLongLong();
        bool child = false;
        // Walks up at most 64 parents and stops at pid 1 or at 0 (a process that vanished), so a
        // broken chain cannot loop forever.
        for (int depth = 0; depth < 64 && up > 1; ++depth) {
            up = parentOf(up);
            // Any ancestor equal to this test makes the process a descendant, not only a direct
            // child, so a shell's own children are caught too.
            if (up == self) {
                child = true;
                break;
            }
        }
        // The tool's pid is accepted on its own as well, so it is checked even when the walk did
        // not reach this test.
        if ((child || pid.toLongLong() == toolPid) &&
            readAll(QStringLiteral("/proc/%1/environ").arg(pid)).contains(password))
            look.childEnvironmentsWithPassword << pid;
    }
}

} // namespace

// Each test slot runs between init and cleanup, which build a fresh data module, scripted prompt
// handler, temporary folders and backup commands; the slots then drive Salvar1Click,
// Restaurar1Click and offerBackupIfDue and check the recorded prompts, the files and the database.
class TestBackup : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupVerifiedThenRestored();
    void overrideNoLeavesTheOldFile();
    void nameWithoutExtensionGetsBak();
    void gbakNotFound();
    void failingBackupLeavesEverythingAsItWas_data();
    void failingBackupLeavesEverythingAsItWas();
    void backupOnAFullDisk();
    void cancelStopsTheToolAndKeepsTheOldFile();
    void refusedRestoreLeavesTheData_data();
    void refusedRestoreLeavesTheData();
    void restoreRefusedWhileOthersAreAttached();
    void failedReplacementLeavesTheData_data();
    void failedReplacementLeavesTheData();
    void restoreFromBeforeEmailGetsTheColumn();
    void restoreSettlesPendingRowsFirst_data();
    void restoreSettlesPendingRowsFirst();
    void passwordOnNoCommandLineAndInNoOtherEnvironment();
    void offerAtStart_data();
    void offerAtStart();
    void offerOnlyWhenThereIsSomethingToLose();
    void noOfferToWhoMayNotMakeBackups();

private:
    // Lives for the whole run: initTestCase points the config and data folders into it, so every
    // test shares those settings paths.
    QTemporaryDir m_home;
    // Inserts through the fixture's direct attachment, not through the data module.
    void addSession(int id, int patient, const QDate& day);
    // A backup of the fixture's data, made through the commands.
    QString makeBackup(const QString& name = QStringLiteral("good.bak"));
    // Counts jobStarting signals since init or the last makeBackup; 0 proves no tool was started.
    int backupRuns() const { return m_jobs; }
    QString fileIn(const QString& name) const { return m_files->filePath(name); }
    // An empty list is the proof that a job cleaned up after itself.
    QStringList leftovers() const;

    // Recreated in each init, so every test starts with an empty folder that is removed when the
    // pointer is reset.
    std::unique_ptr<QTemporaryDir> m_files; // backup files (written by gbak as this user)
    std::unique_ptr<QTemporaryDir> m_tools; // stand-ins for gbak
    std::unique_ptr<QWidget> m_host;
    TBackupCommands* m_commands = nullptr;
    // Non-owning: prompts::install takes the unique_ptr. Tests set files and answers as scripted
    // input and read questions, shown, errors and details as what was asked or shown.
    prompts::ScriptedHandler* m_prompts = nullptr;
    int m_jobs = 0;
    // Every statusChanged text, in order; backupVerifiedThenRestored expects exactly one.
    QStringList m_status;
};

// The environment must be set before any QSettings object is built; the QVERIFY proves the
// settings file then lands under m_home.
void TestBackup::initTestCase()
{
    // Settings and the user's data folder of this run's own: test programs run side by side.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    QVERIFY(
        QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora")).fileName().startsWith(m_home.path()));
    // The database is set up once for the whole run; each test only changes its rows.
    setUpDatabase();
}

void TestBackup::init()
{
    // A new data module per test, before the login is set on it.
    newDataModule();
    // Backups and restores are an administrator's.
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    // Only an administrator's login is allowed to back up and restore;
    // noOfferToWhoMayNotMakeBackups builds its own module with the environment's login instead.
    dm->loginSettings().useLogin(administrator.user, administrator.password);
    // A memory store already holding a passphrase, so the vault has one without asking the user.
    auto store = std::make_unique<MemoryStore>();
    store->held = QStringLiteral("correct horse battery staple");
    vault::passphrases().setStore(std::move(store));
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    m_prompts = handler.get();
    prompts::install(std::move(handler));
    // Clearing the "backup" group makes lastVerified invalid and the offer settings unset at the
    // start of every test.
    QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora")).remove(QStringLiteral("backup"));
    m_files = std::make_unique<QTemporaryDir>();
    m_tools = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<QWidget>();
    // The commands are built per test around the new data module and m_host.
    m_commands = new TBackupCommands(*dm, m_host.get());
    m_jobs = 0;
    m_status.clear();
    // Connected before any click, so every job a test starts is counted.
    connect(m_commands, &TBackupCommands::jobStarting, this, [this] { ++m_jobs; });
    connect(m_commands, &TBackupCommands::statusChanged, this, [this](const QString& s) { m_status << s; });

    // Three patients and three sessions: the counts a verified backup reports ("3 patients, 3
    // sessions").
    addPatient(1, QStringLiteral("Carla"));
    addPatient(2, QStringLiteral("Ana"));
    addPatient(3, QStringLiteral("Bruno"));
    addSession(10, 1, QDate(2026, 1, 5));
    addSession(11, 1, QDate(2026, 1, 12));
    addSession(12, 2, QDate(2026, 1, 7));
    dm->qryPaciente.open();
    // Bruno is chosen so that a reopened dataset, which lands on Ana first by name, is told apart
    // from one left untouched.
    dm->qryPaciente.locate(QStringLiteral("ID"), 3); // Bruno current
}

void TestBackup::cleanup()
{
    // The host window goes first, before the data module it was built around.
    m_host.reset();
    dropDataModule();
    // Tests detach the direct connection before a restore; it is attached again so the next test
    // can use it.
    if (!direct.isAttached())
        direct.attach(db->connectString(), TempDatabase::login());
    // Removing the safety copy lets the next test check its existence from a clean start.
    QFile::remove(maint::RestoreJob::safetyCopyPath());
}

void TestBackup::addSession(int id, int patient, const QDate& day)
{
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (:ID, :DATA, :PACIENTE)",
                   {{"ID", id}, {"DATA", day}, {"PACIENTE", patient}});
}

QString TestBackup::makeBackup(const QString& name)
{
    // One scripted file answer is consumed by the save dialog; no override answer is given, so the
    // name must not exist yet.
    const QString file = fileIn(name);
    m_prompts->files = {file};
    m_commands->Salvar1Click();
    m_prompts->shown.clear();
    m_prompts->errors.clear();
    m_prompts->details.clear();
    m_jobs = 0;
    return file;
}

// Temporary backups and scratch databases the jobs may have left behind.
QStringList TestBackup::leftovers() const
{
    // Three places: partial backups in the backup folder, scratch files beside the database, and
    // before-restore copies beside the safety copy path. The kept safety copy itself must not
    // match, as backupVerifiedThenRestored needs it present with no leftovers.
    QStringList found =
        QDir(m_files->path()).entryList({QStringLiteral(".*.partial")}, QDir::Files | QDir::Hidden);
    found += QDir(db->folder()).entryList({QStringLiteral(".ludora-*")}, QDir::Files | QDir::Hidden);
    found += QFileInfo(maint::RestoreJob::safetyCopyPath())
                 .dir()
                 .entryList({QStringLiteral(".ludora-before-restore-*")}, QDir::Files | QDir::Hidden);
    return found;
}

void TestBackup::backupVerifiedThenRestored()
{
    const QString file = fileIn(QStringLiteral("ludora.bak"));
    m_prompts->files = {file};
    m_commands->Salvar1Click();
    QCOMPARE(m_prompts->errors, QStringList());
    // value(1) is the second message shown, and an empty string if fewer were shown, so the
    // comparison fails rather than crashing.
    QCOMPARE(m_prompts->shown.value(1),
             QStringLiteral("File created\n\nBackup verified: 3 patients, 3 sessions"));
    QVERIFY(QFileInfo(file).size() > 0);
    // Every child's file is in it: the user's alone.
    QCOMPARE(QFileInfo(file).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // kNow is the fixture's fixed clock; its date prints as 10/03/2026 in the status line.
    QCOMPARE(maint::BackupSettings().lastVerified(), kNow.date());
    QCOMPARE(m_status, QStringList{QStringLiteral("Last verified backup: 10/03/2026")});
    QCOMPARE(leftovers(), QStringList());

    // Change the data, then bring the backup back.
    direct.execute("DELETE FROM CONSULTA WHERE PACIENTE = 1");
    direct.execute("DELETE FROM PACIENTE WHERE ID = 1");
    addPatient(4, QStringLiteral("Aaron"));
    // Detached because a restore is refused while another attachment is open.
    direct.detach();
    m_prompts->shown.clear();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors, QStringList());
    // The first question is the confirmation; with no answer scripted the handler's default is
    // what lets the restore go ahead here.
    QVERIFY(m_prompts->questions.value(0).startsWith(
        QStringLiteral("Replace all current data with the backup of ")));
    QVERIFY(m_prompts->shown.last().contains(QStringLiteral("3 patients, 3 sessions")));
    QVERIFY(dm->Connected());
    // After the restore the dataset is reopened at its first row by name: Ana, ahead of Bruno and
    // Carla.
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Ana")); // the first by name
    direct.attach(db->connectString(), TempDatabase::login());
    QCOMPARE(scalar("select count(*) from PACIENTE"), 3);
    QCOMPARE(scalar("select count(*) from CONSULTA"), 3);
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Aaron'"), 0);
    // The data as they were before the restore are kept beside them.
    QVERIFY(QFileInfo(maint::RestoreJob::safetyCopyPath()).size() > 0);
    QCOMPARE(leftovers(), QStringList());
}

void TestBackup::overrideNoLeavesTheOldFile()
{
    const QString file = fileIn(QStringLiteral("old.bak"));
    writeFile(file, "the previous backup");
    m_prompts->files = {file};
    // No to the override question: the file must stay and no job must start.
    m_prompts->answers = {false};
    m_commands->Salvar1Click();
    QCOMPARE(m_prompts->questions, QStringList{QStringLiteral("The file exists. Override?")});
    QCOMPARE(readAll(file), QByteArray("the previous backup"));
    QCOMPARE(backupRuns(), 0);

    // Yes: replaced, but only by a complete backup.
    m_prompts->files = {file};
    // The same file with Yes; the content only differs once a full backup was written over it.
    m_prompts->answers = {true};
    m_commands->Salvar1Click();
    QCOMPARE(m_prompts->errors, QStringList());
    QVERIFY(readAll(file) != QByteArray("the previous backup"));
}

void TestBackup::nameWithoutExtensionGetsBak()
{
    // "monday" has no extension, so ".bak" is added; no file of the bare name may appear.
    m_prompts->files = {fileIn(QStringLiteral("monday"))};
    m_commands->Salvar1Click();
    QVERIFY(QFileInfo::exists(fileIn(QStringLiteral("monday.bak"))));
    QVERIFY(!QFileInfo::exists(fileIn(QStringLiteral("monday"))));
}

void TestBackup::gbakNotFound()
{
    // An empty path stands for a tool that cannot be found.
    m_commands->findTool = [] { return QString(); };
    // Two scripted names, one for each dialog that is expected to run before the refusal.
    m_prompts->files = {fileIn(QStringLiteral("x.bak")), fileIn(QStringLiteral("x.bak"))};
    m_commands->Salvar1Click();
    // Written only after the save, so the restore has an existing file to be refused on.
    writeFile(fileIn(QStringLiteral("x.bak")), "anything");
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors, QStringList(2, maint::kGbakNotFound));
    // No questions: both commands stop before asking anything.
    QCOMPARE(m_prompts->questions, QStringList());
    QVERIFY(dm->Connected()); // nothing was disconnected
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Bruno"));
}

void TestBackup::failingBackupLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QByteArray>("standIn"); // empty: the real gbak
    QTest::addColumn<QString>("target");     // relative to the backup folder
    QTest::addColumn<bool>("previous");      // a previous backup lies there
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");

    const QString failed = QStringLiteral("The backup could not be made.");
    // Prints some bytes, then a gbak error on stderr and exit 1; the detail must carry the tool's
    // own message.
    QTest::newRow("fails half-way") << QByteArray("printf partial\necho 'gbak: ERROR:simulated "
                                                  "write failure' >&2\nexit 1")
                                    << "a.bak" << true << failed << "ERROR:simulated write failure";
    // The shell kills itself with signal 9 after writing, as a tool that dies without a message.
    QTest::newRow("killed half-way") << QByteArray("printf partial\nkill -9 $$") << "a.bak" << true << failed
                                     << "gbak stopped unexpectedly.";
    QTest::newRow("ends well but writes nothing")
        << QByteArray("exit 0") << "a.bak" << true << failed << "gbak wrote no backup.";
    // The -b run writes bytes that are not a backup and reports success; every other run is the
    // real gbak, whose read-back then fails with the detail expected here.
    QTest::newRow("writes what it cannot read back")
        << QByteArray("if [ \"$1\" = -b ]; then printf 'not a backup'; exit 0; fi\n"
                      "exec /usr/bin/gbak \"$@\"")
        << "a.bak" << true << QStringLiteral("The backup could not be read back, so it was not kept.")
        << "ERROR:expected backup description record";
    // The real gbak into a folder that does not exist, with nothing there before.
    QTest::newRow("folder missing") << QByteArray() << "no/such/folder/a.bak" << false << failed
                                    << "No such file or directory";
}

void TestBackup::failingBackupLeavesEverythingAsItWas()
{
    QFETCH(QByteArray, standIn);
    QFETCH(QString, target);
    QFETCH(bool, previous);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    if (!standIn.isEmpty()) {
        const QString tool = writeStandIn(m_tools->path(), standIn);
        m_commands->findTool = [tool] { return tool; };
    }
    const QString file = fileIn(target);
    if (previous)
        writeFile(file, "the previous backup");
    m_prompts->files = {file};
    m_commands->Salvar1Click();

    QCOMPARE(m_prompts->errors.size(), 1);
    QVERIFY2(m_prompts->errors[0].startsWith(error), qPrintable(m_prompts->errors[0]));
    // The message ends by naming what happened to the target: kept when a previous backup existed,
    // nothing written otherwise.
    QVERIFY(m_prompts->errors[0].endsWith(previous ? QStringLiteral("was left as it was.")
                                                   : QStringLiteral("No file was written.")));
    QVERIFY2(m_prompts->details[0].contains(detail), qPrintable(m_prompts->details[0]));
    QVERIFY(!m_prompts->shown.contains(QStringLiteral("File created")));
    if (previous)
        QCOMPARE(readAll(file), QByteArray("the previous backup"));
    else
        QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(leftovers(), QStringList());
    // init cleared the settings, and a failed backup must not mark one as verified.
    QVERIFY(!maint::BackupSettings().lastVerified().isValid());
    QCOMPARE(scalar("select count(*) from PACIENTE"), 3);
    // Bruno still current shows the data module was neither closed nor reopened.
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Bruno"));
}

void TestBackup::backupOnAFullDisk()
{
    const QString mountPoint = m_files->filePath(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    // Mounting needs privileges the run may lack; the test is then skipped rather than failed.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=8k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        QSKIP("a small file system cannot be mounted here");
    // The old file fits in the 8 KiB file system, a backup of the fixture's data does not.
    const QString file = mountPoint + QStringLiteral("/ludora.bak");
    writeFile(file, "the previous backup");
    m_prompts->files = {file};
    m_prompts->answers = {true};
    m_commands->Salvar1Click();
    // Read before unmounting, since the files vanish from view once the mount is gone.
    const QByteArray kept = readAll(file);
    const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    QProcess::execute(QStringLiteral("umount"), {mountPoint});

    QCOMPARE(m_prompts->errors.size(), 1);
    QVERIFY(m_prompts->errors[0].startsWith(QStringLiteral("The backup could not be made.")));
    // The program writes the encrypted backup itself: the system says the disk is full, and gbak stops.
    QVERIFY2(m_prompts->details[0].startsWith(QStringLiteral("The disk ran out of room for the backup.\n")),
             qPrintable(m_prompts->details[0]));
    QVERIFY(m_prompts->details[0].endsWith(QStringLiteral("No space left on device")));
    QCOMPARE(kept, QByteArray("the previous backup"));
    // Only the old backup remains: no partial file is left on the full disk.
    QCOMPARE(left, QStringList{QStringLiteral("ludora.bak")});
}

void TestBackup::cancelStopsTheToolAndKeepsTheOldFile()
{
    // exec makes sleep take the shell's pid, so stopping that pid stops the tool itself; without a
    // cancel it would run 60 seconds.
    const QString tool = writeStandIn(m_tools->path(), "printf partial\nexec sleep 60");
    m_commands->findTool = [tool] { return tool; };
    // Each job is cancelled 200 ms after its tool starts; the job is the context object, so the
    // connection ends with it.
    connect(m_commands, &TBackupCommands::jobStarting, this, [](maint::GbakJob* job) {
        connect(job, &maint::GbakJob::toolStarted, job,
                [job] { QTimer::singleShot(200, job, &maint::GbakJob::cancel); });
    });
    const QString file = fileIn(QStringLiteral("old.bak"));
    writeFile(file, "the previous backup");
    m_prompts->files = {file};
    // The program's own events go on while the tool runs: windows repaint, timers tick.
    int ticks = 0;
    // A 10 ms timer counts ticks while Salvar1Click runs; at least 5 ticks means the event loop
    // kept running during the job.
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
    tick.start();
    QElapsedTimer clock;
    clock.start();
    m_commands->Salvar1Click();
    // Well under the 60 s sleep, so the cancel stopped the tool rather than waiting for it.
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(m_prompts->shown.last(),
             QStringLiteral("Backup cancelled. The file %1 was left as it was.").arg(file));
    QCOMPARE(readAll(file), QByteArray("the previous backup"));
    QCOMPARE(leftovers(), QStringList());

    // A restore cancelled while it reads the backup leaves the data as they were.
    direct.detach();
    // findTool and the cancel connection still apply, so the restore's own tool run is cancelled
    // while reading the backup.
    m_prompts->files = {file};
    m_prompts->shown.clear();
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->shown.last(),
             QStringLiteral("Restore cancelled. The current data were left as they were."));
    QVERIFY(dm->Connected());
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Bruno"));
    QCOMPARE(leftovers(), QStringList());
}

void TestBackup::refusedRestoreLeavesTheData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");
    const QString notBackup =
        QStringLiteral("This file is not a backup that can be restored. The current data "
                       "were left as they were.");
    // A half-length copy of a good backup; the vault reports it cannot read it.
    QTest::newRow("truncated") << "truncated" << vault::kCannotRead << "cut off at";
    QTest::newRow("empty") << "empty" << notBackup << "ERROR";
    QTest::newRow("text") << "text" << notBackup << "ERROR:expected backup description record";
    QTest::newRow("another database")
        << "foreign"
        << QStringLiteral(
               "This file is the backup of another database, not of Ludora's data. The current data "
               "were left as they were.")
        << "Tables missing: CARATER";
    // The %1 is filled with the file's path before comparing; the empty detail matches any text.
    QTest::newRow("missing") << "missing" << QStringLiteral("The file %1 does not exist.") << "";
}

void TestBackup::refusedRestoreLeavesTheData()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    // A good backup is made for every row, though only the truncated one reads it.
    const QString good = makeBackup();
    const QString file = fileIn(kind + QStringLiteral(".bak"));
    if (kind == QLatin1String("truncated")) {
        // Half the good file's size, e.g. 1000 bytes kept as 500.
        writeFile(file, readAll(good).left(QFileInfo(good).size() / 2));
    } else if (kind == QLatin1String("empty")) {
        writeFile(file, QByteArray());
    } else if (kind == QLatin1String("text")) {
        writeFile(file, "Dear parents,\nthe next session is on Monday.\n");
    } else if (kind == QLatin1String("foreign")) {
        // A real backup, of a database that is not Ludora's.
        TempDatabase other(TempDatabase::Schema::Empty);
        fb::Connection c;
        c.attach(other.connectString(), TempDatabase::login());
        c.execute("CREATE TABLE INVOICE (ID INTEGER, TOTAL INTEGER)");
        c.detach();
        // A plain backup of the tool, written to a file as before backups were encrypted.
        maint::GbakRun run(maint::findGbak(QString()));
        QVERIFY(run.run(maint::backupArguments(TempDatabase::login().user, other.connectString(), file),
                        TempDatabase::login())
                    .succeeded());
    }
    // Counted through direct before detaching, to compare after the refused restore.
    const qint64 before = scalar("select count(*) from PACIENTE");
    direct.detach();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();

    QCOMPARE(m_prompts->errors, QStringList{error.contains(QLatin1String("%1")) ? error.arg(file) : error});
    QVERIFY2(m_prompts->details.value(0).contains(detail), qPrintable(m_prompts->details.value(0)));
    QCOMPARE(m_prompts->questions, QStringList()); // refused before anything is asked
    QVERIFY(dm->Connected());
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Bruno")); // not even moved
    direct.attach(db->connectString(), TempDatabase::login());
    QCOMPARE(scalar("select count(*) from PACIENTE"), before);
    QCOMPARE(scalar("select count(*) from CONSULTA"), 3);
    QCOMPARE(leftovers(), QStringList());
    // No safety copy: the refusal comes before the current data are copied.
    QVERIFY(!QFileInfo::exists(maint::RestoreJob::safetyCopyPath()));
}

void TestBackup::restoreRefusedWhileOthersAreAttached()
{
    const QString file = makeBackup();
    // direct stays attached, so the restore must see another attachment and refuse.
    addPatient(4, QStringLiteral("Dora")); // through the other attachment, which stays open
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors.size(), 1);
    QVERIFY(m_prompts->errors[0].startsWith(QStringLiteral("The data are open elsewhere")));
    QVERIFY(dm->Connected());
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Bruno")); // not even disconnected
    // Four patients, Dora included, show nothing was restored.
    QCOMPARE(scalar("select count(*) from PACIENTE"), 4);
    QCOMPARE(leftovers(), QStringList());
}

void TestBackup::failedReplacementLeavesTheData_data()
{
    // Only the first -rep run does this; later ones run the real gbak.
    QTest::addColumn<QByteArray>("firstReplacement"); // what the stand-in does instead of the first -rep
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("replacements"); // -rep runs, the putting back included
    // The server refuses: someone attached after the last look. Nothing was touched.
    QTest::newRow("someone attached meanwhile")
        << QByteArray("echo \"gbak: ERROR:could not drop database $last (database might be in use)\"")
        << QStringLiteral("The data are open elsewhere (Ludora on another workstation, or another program). "
                          "Close them there and restore again. The current data were left as they were.")
        << "might be in use" << 1;
    // Half the backup read over the data, as from a cut-off backup: the data are damaged, then put back.
    QTest::newRow("cut off half-way")
        << QByteArray("cat > \"$0.whole\"; size=$(wc -c < \"$0.whole\")\n"
                      "head -c $((size / 2)) \"$0.whole\" | /usr/bin/gbak \"$@\"")
        << QStringLiteral("The backup could not replace the data; the previous data were put back.")
        << "Backup incomplete" << 2;
}

void TestBackup::failedReplacementLeavesTheData()
{
    QFETCH(QByteArray, firstReplacement);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    QFETCH(int, replacements);
    const QString file = makeBackup();
    addPatient(4, QStringLiteral("Dora")); // only in the current data
    // Every -rep run appends one newline to $0.replacements, so its size counts the runs; $0.done
    // marks that the first run has happened, and that run ends with exit 1.
    const QString tool =
        writeStandIn(m_tools->path(), "if [ \"$1\" = -rep ]; then echo >> \"$0.replacements\"; fi\n"
                                      "if [ \"$1\" = -rep ] && [ ! -e \"$0.done\" ]; then\n"
                                      "  : > \"$0.done\"\n" +
                                          firstReplacement +
                                          "\n  exit 1\n"
                                          "fi\n"
                                          "exec /usr/bin/gbak \"$@\"");
    m_commands->findTool = [tool] { return tool; };
    direct.detach();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors, QStringList{error});
    QVERIFY2(m_prompts->details[0].contains(detail), qPrintable(m_prompts->details[0]));
    // One byte per -rep run, e.g. 2 for a damaging run plus the putting back.
    QCOMPARE(readAll(tool + QStringLiteral(".replacements")).size(), replacements);
    QVERIFY(dm->Connected());
    direct.attach(db->connectString(), TempDatabase::login());
    // Dora was only in the current data, so finding her proves those data were kept or put back.
    QCOMPARE(scalar("select count(*) from PACIENTE"), 4);
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Dora'"), 1);
    QCOMPARE(scalar("select count(*) from CONSULTA"), 3);
    QCOMPARE(leftovers(), QStringList());
}

void TestBackup::restoreFromBeforeEmailGetsTheColumn()
{
    // A backup of data from before the e-mail address was kept.
    const QString file = fileIn(QStringLiteral("old-schema.bak"));
    {
        TempDatabase old;
        fb::Connection c;
        c.attach(old.connectString(), TempDatabase::login());
        // A database from before the e-mail kept no history either: the patients' trigger names the column.
        c.execute("DROP TRIGGER AUD_PACIENTE");
        c.execute("ALTER TABLE PACIENTE DROP EMAIL");
        c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (7, 'Zeca', "
                  "'2016-02-01', '2021-03-04', 'A')");
        c.execute("INSERT INTO PACIENTE (ID, NOME, NASCIMENTO, CADASTRO, STATUS) VALUES (8, 'Yara', "
                  "'2017-02-01', '2021-03-04', 'A')");
        c.detach();
        maint::GbakRun run(maint::findGbak(QString()));
        QVERIFY(run.run(maint::backupArguments(TempDatabase::login().user, old.connectString(), file),
                        TempDatabase::login())
                    .succeeded());
    }
    direct.detach();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors, QStringList());
    // Yara sorts ahead of Zeca, so she is the first row by name after reopening.
    QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Yara"));
    direct.attach(db->connectString(), TempDatabase::login());
    // The check query must return 1 after the restore, with the column present again.
    QCOMPARE(scalar(Tdm::kEmailCheckSql), 1);
    QCOMPARE(scalar("select count(*) from PACIENTE"), 2);
}

void TestBackup::restoreSettlesPendingRowsFirst_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("keep the row: no restore") << false;
    QTest::newRow("discard it and restore") << true;
}

void TestBackup::restoreSettlesPendingRowsFirst()
{
    QFETCH(bool, discard);
    const QString file = makeBackup();
    direct.detach();
    // A new row left in insert state; with no birth date it cannot be posted.
    dm->qryPaciente.append();
    dm->qryPacienteNOME->setValue(QStringLiteral("Sem data")); // cannot be saved: no birth date
    m_prompts->files = {file};
    // Yes to replacing the data, then the second answer decides whether the unsaved row is
    // discarded.
    m_prompts->answers = {true, discard};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->questions.size(), 2);
    // The second question carries the validation error that stopped the row from being saved.
    QVERIFY(m_prompts->questions[1].contains(QStringLiteral("Field 'NASCIMENTO' must have a value")));
    // The backup was proven before the question; the data are replaced only when the row is let go.
    QCOMPARE(QFileInfo::exists(maint::RestoreJob::safetyCopyPath()), discard);
    if (discard) {
        QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Ana"));
    } else {
        QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Insert);
        QCOMPARE(dm->qryPacienteNOME->asString(), QStringLiteral("Sem data"));
        // Cancelling the insert leaves the dataset browsing before cleanup drops the module.
        dm->qryPaciente.cancel();
    }
}

void TestBackup::passwordOnNoCommandLineAndInNoOtherEnvironment()
{
    // Without a password in this test's environment the search below would prove nothing.
    QVERIFY(!qgetenv("ISC_PASSWORD").isEmpty());
    ProcessLook look;
    // Every job started from here on, including makeBackup's, is inspected as its tool starts.
    connect(m_commands, &TBackupCommands::jobStarting, this, [&look](maint::GbakJob* job) {
        connect(job, &maint::GbakJob::toolStarted, job, [&look](qint64 pid) { lookAtProcesses(look, pid); });
    });
    const QString file = makeBackup();
    direct.detach();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    QCOMPARE(m_prompts->errors, QStringList());
    // Five tool starts: the backup and its check, then the restore's proof, safety copy and
    // replacement.
    QCOMPARE(look.looks, 5); // the backup, its check; the restore's proof, safety copy, replacement
    QCOMPARE(look.commandLinesWithPassword, QStringList());
    QCOMPARE(look.childEnvironmentsWithPassword, QStringList());
}

void TestBackup::offerAtStart_data()
{
    // With the clock at 10/03/2026, 8 days ago is 02/03/2026, past a 7-day limit, so the offer
    // names that date; 7 days is not past it, so nothing is asked.
    QTest::addColumn<int>("daysAgo"); // -1: never
    QTest::addColumn<int>("offerAfter");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::newRow("never") << -1 << 7 << "No verified backup has been made yet. Make a backup now?";
    QTest::newRow("8 days") << 8 << 7
                            << "The last verified backup was made on 02/03/2026. Make a backup now?";
    QTest::newRow("7 days") << 7 << 7 << "";
    QTest::newRow("today") << 0 << 7 << "";
    // A 2-day limit: 3 days back from 10/03/2026 is 07/03/2026, which is offered.
    QTest::newRow("3 days, offered after 2")
        << 3 << 2 << "The last verified backup was made on 07/03/2026. Make a backup now?";
    // An offer limit of 0 switches the offer off even with no backup at all.
    QTest::newRow("never offered") << -1 << 0 << "";
}

void TestBackup::offerAtStart()
{
    QFETCH(int, daysAgo);
    QFETCH(int, offerAfter);
    QFETCH(QString, question);
    maint::BackupSettings settings;
    settings.setOfferAfterDays(offerAfter);
    // -1 leaves lastVerified unset, as after init.
    if (daysAgo >= 0)
        settings.setLastVerified(kNow.date().addDays(-daysAgo));
    // Yes is scripted; no file is, so the save dialog that follows is cancelled.
    m_prompts->answers = {true};
    m_commands->offerBackupIfDue();
    QCOMPARE(m_prompts->questions, question.isEmpty() ? QStringList() : QStringList{question});
    // Yes leads to the save dialog (cancelled here).
    QCOMPARE(m_prompts->shown.contains(QStringLiteral("Backup")), !question.isEmpty());
}

void TestBackup::offerOnlyWhenThereIsSomethingToLose()
{
    maint::BackupSettings settings;
    settings.setOfferAfterDays(7);
    const QString never = QStringLiteral("No verified backup has been made yet. Make a backup now?");
    // Clears the recorded questions first, so each call reports only its own offer.
    const auto offered = [this] {
        m_prompts->questions.clear();
        m_commands->offerBackupIfDue();
        return !m_prompts->questions.isEmpty();
    };

    // A new, empty database: nothing to lose.
    direct.execute("DELETE FROM CONSULTA");
    direct.execute("DELETE FROM PACIENTE");
    // With no patients and no sessions there is nothing to lose, so no offer.
    QVERIFY(!offered());

    // A patient: offered; declined, not again that day, again the next.
    addPatient(5, QStringLiteral("Davi"));
    m_prompts->answers = {false};
    QVERIFY(offered());
    QCOMPARE(m_prompts->questions, QStringList{never});
    // Declined once, not asked again the same day.
    QVERIFY(!offered());
    // The clock moved one day on brings the offer back.
    dm->setClock([] { return kNow.addDays(1); });
    m_prompts->answers = {false};
    QVERIFY(offered());

    // A verified backup, then ten days without a change: nothing new to lose.
    dm->setClock([] { return kNow; });
    // A verified backup at kNow records 10/03/2026 as last verified.
    makeBackup();
    QCOMPARE(settings.lastVerified(), kNow.date());
    dm->setClock([] { return kNow.addDays(10); });
    // Ten days later with no change since the backup: nothing is offered.
    QVERIFY(!offered());
    // A change of one field since the backup is something to lose.
    direct.execute("UPDATE PACIENTE SET NOME = 'Davi Souza' WHERE ID = 5");
    m_prompts->answers = {false};
    QVERIFY(offered());
    QCOMPARE(
        m_prompts->questions,
        QStringList{QStringLiteral("The last verified backup was made on 10/03/2026. Make a backup now?")});
    // Switched off: never.
    dm->setClock([] { return kNow.addDays(11); });
    // A limit of 0 stops the offer on a later day as well.
    settings.setOfferAfterDays(0);
    QVERIFY(!offered());
}

void TestBackup::noOfferToWhoMayNotMakeBackups()
{
    // A data module over the same database with the environment's login, a therapist's.
    Tdm therapist(db->folder()); // the environment's login: a therapist, not an administrator
    therapist.qryPaciente.open();
    QWidget host;
    TBackupCommands commands(therapist, &host);
    commands.offerBackupIfDue();
    // The therapist's commands ask nothing; the same call through the administrator's commands
    // then asks once.
    QCOMPARE(m_prompts->questions, QStringList());
    m_commands->offerBackupIfDue(); // the administrator is asked
    QCOMPARE(m_prompts->questions.size(), 1);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
