// A restore interrupted by a termination signal or a kill never leaves the practice without its data:
// the replacement runs to its end or is undone, and a start that finds one not seen to its end puts the
// data right before anything opens them. Real gbak, real server, the real main window in a child.
#include "lib/interaction/prompts.h"
#include "maintenance/backupcommands.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbak.h"
#include "maintenance/restorejob.h"
#include "tests/data/datamodulefixture.h"
#include "vault/backupreader.h"
#include "vault/passphrase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// Live patient count set up by init before each test; it differs from the backup's count, so the
// count afterwards tells which data survived.
constexpr qint64 kPatientsBefore = 5;
// Patients in the backup made once in initTestCase; patientsNow() equal to this means the backup
// replaced the live data.
constexpr qint64 kPatientsInBackup = 3;

// Looks the tool up through findGbak with an empty argument on each call; initTestCase fails the
// whole run if this finds nothing.
QString gbakTool()
{
    return maint::findGbak(QString());
}

} // namespace

// QObject supplies the QtTest slots; DataModuleFixture supplies the dm, db and direct members and
// addPatient used throughout.
class TestInterruptedRestore : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalDuringRestore_data();
    void signalDuringRestore();
    void startFindsAnUnfinishedRestore_data();
    void startFindsAnUnfinishedRestore();
    void filesOfTheRestoreAreTheUsersAlone();

private:
    void fillData(int patients);
    qint64 patientsNow();
    bool online();
    // Dereferences dm, so it may only be called while a data module exists; cleanup checks dm
    // first for this reason.
    maint::RestoreMarker marker() const { return maint::RestoreJob::markerFor(*dm); }

    // Root of the run's own config and data folders, pointed at by the XDG variables; it lives as
    // long as the test object, so every test row shares it.
    QTemporaryDir m_home;
    QTemporaryDir m_files;
    QString m_backup;
    QString m_passphraseFile; // the child's

    // Non-owning pointer into the handler that prompts::install owns; replaced in each init so
    // every test starts with an empty record of what was shown, asked and reported.
    prompts::ScriptedHandler* m_prompts = nullptr;
};

void TestInterruptedRestore::initTestCase()
{
    // Settings and the user's data folder of this run's own; the child inherits them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // These variables must be set before anything reads settings or starts the child, or both
    // would use the real user's folders.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Ludora"));
    QCoreApplication::setApplicationName(QStringLiteral("Ludora"));
    QVERIFY(!gbakTool().isEmpty());
    // Only after gbak is found is the database set up, so a missing tool fails fast.
    setUpDatabase();
    // Restores are an administrator's: this test and its child log in as one.
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    // The server's client library and gbak read these variables, and the child inherits them, so
    // every connection here and there logs in as the administrator.
    qputenv("ISC_USER", administrator.user.toUtf8());
    qputenv("ISC_PASSWORD", administrator.password.toUtf8());
    // The practice's backup passphrase: this test's keyring, the child's file.
    const QString passphrase = QStringLiteral("interrupted but whole");
    // This process reads the passphrase from an in-memory store; the child gets it from the file
    // written below.
    auto store = std::make_unique<MemoryStore>();
    store->held = passphrase;
    vault::passphrases().setStore(std::move(store));
    m_passphraseFile = m_files.filePath(QStringLiteral("passphrase"));
    QFile file(m_passphraseFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Rights are cut to the owner before the passphrase is written, so its bytes never sit in a
    // file others can read.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    file.write(passphrase.toUtf8());
    file.close();
    newDataModule();
    fillData(kPatientsInBackup);
    m_backup = m_files.filePath(QStringLiteral("three.bak"));
    // The backup is taken once with three patients and the practice key; every test later restores
    // this same file over five.
    maint::BackupJob(*dm, gbakTool(), vault::passphrases().practiceKey()).run(m_backup, false);
    QVERIFY(QFileInfo(m_backup).size() > 0);
}

void TestInterruptedRestore::init()
{
    // Earlier tests detach the direct connection so that nobody else is attached during a restore;
    // it is attached again here.
    if (!direct.isAttached())
        direct.attach(db->connectString(), TempDatabase::login());
    newDataModule();
    fillData(kPatientsBefore);
    // The handler pointer is kept before ownership moves into prompts::install.
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    m_prompts = handler.get();
    prompts::install(std::move(handler));
    // A marker left from an earlier row would make the next start treat the data as unfinished.
    marker().remove();
}

void TestInterruptedRestore::cleanup()
{
    // dm is null when signalDuringRestore fails between dm.reset() and making a new module;
    // marker() would dereference it.
    if (dm)
        marker().remove();
    dropDataModule();
    // Without this the next row's size check could pass on an older safety copy.
    QFile::remove(maint::RestoreJob::safetyCopyPath());
}

void TestInterruptedRestore::fillData(int patients)
{
    // Ids run from 1, so patient 1 exists for the consultation row inserted next.
    for (int id = 1; id <= patients; ++id)
        addPatient(id, QStringLiteral("Patient %1").arg(id));
    // A row in a second table that refers to patient 1, so the data hold more than patients.
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE) VALUES (10, '2026-01-05', 1)");
}

qint64 TestInterruptedRestore::patientsNow()
{
    // A fresh connection each call, since dm and direct may be detached when the count is needed.
    fb::Connection c;
    c.attach(db->connectString(), TempDatabase::login());
    return c.select("select count(*) from PACIENTE").rows.value(0).value(0).toLongLong();
}

bool TestInterruptedRestore::online()
{
    fb::Connection c;
    c.attach(db->connectString(), TempDatabase::login());
    // A shutdown mode of zero is the online state; any other mode makes this false.
    return c.select("select MON$SHUTDOWN_MODE from MON$DATABASE").rows.value(0).value(0).toInt() == 0;
}

void TestInterruptedRestore::signalDuringRestore_data()
{
    QTest::addColumn<int>("termination");
    QTest::addColumn<QString>("stage");
    // Each stage name below must equal what the child prints after "stage ".
    QTest::addColumn<QString>("line");    // the tool's line the signal follows; empty: the stage's start
    QTest::addColumn<QString>("outcome"); // "before": the data as they were; "backup"; "either"

    const QString reading = QStringLiteral("Reading the backup");
    const QString keeping = QStringLiteral("Keeping the current data");
    const QString replacing = QStringLiteral("Restoring the backup");
    // A close while the data are replaced waits for the job's end; before, it stops the job.
    QTest::newRow("SIGTERM reading") << SIGTERM << reading << "restoring data for table"
                                     << "before";
    QTest::newRow("SIGTERM keeping") << SIGTERM << keeping << "writing data for table"
                                     << "before";
    QTest::newRow("SIGTERM replacing, first table") << SIGTERM << replacing << "restoring data for table"
                                                    << "backup";
    QTest::newRow("SIGTERM replacing, data in, still shut down")
        << SIGTERM << replacing << "adjusting the ONLINE"
        << "backup";
    QTest::newRow("SIGINT replacing") << SIGINT << replacing << "restoring data for table PACIENTE"
                                      << "backup";
    QTest::newRow("SIGHUP replacing") << SIGHUP << replacing << "restoring data for table PACIENTE"
                                      << "backup";
    // A kill takes the tool with it; the next start finds the restore unfinished.
    QTest::newRow("SIGKILL reading") << SIGKILL << reading << "restoring data for table"
                                     << "before";
    QTest::newRow("SIGKILL keeping") << SIGKILL << keeping << "writing data for table"
                                     << "before";
    // An empty line means the signal goes at the moment the stage line itself appears.
    QTest::newRow("SIGKILL replacing, start") << SIGKILL << replacing << ""
                                              << "either";
    QTest::newRow("SIGKILL replacing, first table") << SIGKILL << replacing << "restoring data for table"
                                                    << "either";
    QTest::newRow("SIGKILL replacing, data in, still shut down")
        << SIGKILL << replacing << "adjusting the ONLINE"
        << "either";
}

void TestInterruptedRestore::signalDuringRestore()
{
    QFETCH(int, termination);
    QFETCH(QString, stage);
    QFETCH(QString, line);
    QFETCH(QString, outcome);

    // Nobody else attached: the restore is refused otherwise.
    dm.reset();
    // dm.reset() and this detach leave the database free for the child.
    direct.detach();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Arguments are the database folder, the backup and the passphrase file; stderr is passed
    // through while stdout is read below.
    child.start(LUDORA_RESTORE_CHILD, {db->folder(), m_backup, m_passphraseFile});
    QByteArray output;
    QString current;
    bool signalled = false;
    // Each read appends to the output and the whole output is scanned again from the start, so a
    // line cut between reads is only matched once it is complete; a timeout or the child ending
    // without a match leaves signalled false.
    while (!signalled && child.waitForReadyRead(120000)) {
        output += child.readAllStandardOutput();
        current.clear();
        for (const QByteArray& said : output.split('\n')) {
            if (said.startsWith("stage "))
                current = QString::fromUtf8(said.mid(6));
            const bool atMoment = line.isEmpty() ? said == "stage " + stage.toUtf8()
                                                 : said.startsWith("step ") && said.contains(line.toUtf8());
            // Requiring the current stage matters because "restoring data for table" also appears
            // while reading: in the "SIGTERM replacing, first table" row only the line seen after
            // "stage Restoring the backup" triggers the signal.
            if (current == stage && atMoment) {
                QCOMPARE(::kill(pid_t(child.processId()), termination), 0);
                signalled = true;
                break;
            }
        }
    }
    QVERIFY2(signalled, output.constData());
    QVERIFY(child.waitForFinished(120000));
    // SIGTERM, SIGINT and SIGHUP can be caught, so the child must exit normally with no marker
    // left; a temporary Tdm gives the marker's path while dm is null.
    if (termination != SIGKILL) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The close waited: no restore is left unfinished.
        QVERIFY(!maint::RestoreJob::markerFor(Tdm(db->folder())).exists());
    }

    // The next start.
    dm = std::make_unique<Tdm>(db->folder());
    // Read before FinishInterruptedRestore, which removes the marker once it has dealt with it.
    const bool hadMarker = marker().exists();
    QVERIFY(TBackupCommands::FinishInterruptedRestore(*dm, nullptr, gbakTool()));
    QVERIFY(!marker().exists());
    QCOMPARE(m_prompts->errors, QStringList());
    // The notice about an unfinished restore is only expected when a marker was found.
    if (hadMarker)
        QVERIFY2(m_prompts->shown.value(0).startsWith(QStringLiteral("Ludora was closed on ")),
                 qPrintable(m_prompts->shown.value(0)));
    QVERIFY2(online(), qPrintable(m_prompts->shown.join('|')));
    const qint64 patients = patientsNow();
    if (outcome == u"before")
        QCOMPARE(patients, kPatientsBefore);
    else if (outcome == u"backup")
        QCOMPARE(patients, kPatientsInBackup);
    else
        QVERIFY2(patients == kPatientsBefore || patients == kPatientsInBackup,
                 qPrintable(QString::number(patients)));
    // Whenever the backup's data are in, the safety copy of the previous data must exist and hold
    // bytes.
    if (patients == kPatientsInBackup)
        QVERIFY(QFileInfo(maint::RestoreJob::safetyCopyPath()).size() > 0); // the data before are kept
}

void TestInterruptedRestore::startFindsAnUnfinishedRestore_data()
{
    // Setting PACIENTE to 99 below makes the expected counts impossible to meet, which is how a
    // row marks the data as not whole.
    QTest::addColumn<bool>("dataWhole");  // the data hold every row the marker expects, and are online
    QTest::addColumn<bool>("safetyCopy"); // the copy of the data as they were is there
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("told");
    QTest::addColumn<qint64>("patients");

    // Completed: the live five patients stay. Put back: the copy, here the three-patient backup,
    // replaces them. No copy: nothing changes, the start stops and the marker stays.
    QTest::newRow("completed") << true << true << true << "The restore had completed"
                               << qint64(kPatientsBefore);
    QTest::newRow("not complete: put back")
        << false << true << true << "were put back" << qint64(kPatientsInBackup);
    QTest::newRow("not complete, no copy")
        << false << false << false << "could not be put back" << qint64(kPatientsBefore);
}

void TestInterruptedRestore::startFindsAnUnfinishedRestore()
{
    QFETCH(bool, dataWhole);
    QFETCH(bool, safetyCopy);
    QFETCH(bool, goesOn);
    QFETCH(QString, told);
    QFETCH(qint64, patients);

    // Counts of the live data, so an unchanged expectation matches and the finish judges the
    // restore completed.
    Tdm::RowCounts expected = dm->CountRows();
    if (!dataWhole)
        expected[QStringLiteral("PACIENTE")] = 99;
    // The safety copy here is the three-patient backup: put back, it shows.
    const QString copy = m_files.filePath(QStringLiteral("copy.bak"));
    // Removed first so the no-copy row cannot find a copy left by an earlier row.
    QFile::remove(copy);
    if (safetyCopy)
        QVERIFY(QFile::copy(m_backup, copy));
    // Marker fields: the database file as the server names it, the safety copy, the backup, two
    // timestamps and the expected row counts; the message must show the second timestamp in
    // day/month/year hour:minute form.
    marker().write({dm->OnServer(dm->databaseFile()), copy, m_backup,
                    QDateTime(QDate(2026, 3, 9), QTime(18, 0)), QDateTime(QDate(2026, 3, 10), QTime(9, 15)),
                    expected});
    // Both connections are closed so the finish may shut down and restore the database.
    dm->Disconnect();
    direct.detach();

    QCOMPARE(TBackupCommands::FinishInterruptedRestore(*dm, nullptr, gbakTool()), goesOn);
    // When the start goes on the text is among the notices; when it stops, among the errors.
    const QString shown = goesOn ? m_prompts->shown.value(0) : m_prompts->errors.value(0);
    QVERIFY2(shown.contains(told), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("10/03/2026 09:15")), qPrintable(shown));
    QCOMPARE(marker().exists(), !goesOn); // the next start tries again
    if (!goesOn)
        QVERIFY2(shown.contains(copy) && shown.contains(QStringLiteral("start Ludora again")),
                 qPrintable(shown));
    QCOMPARE(patientsNow(), patients);
}

// Drives the restore command as the user would: the scripted handler picks the backup as the file
// and answers yes to the question.
void TestInterruptedRestore::filesOfTheRestoreAreTheUsersAlone()
{
    dm->Disconnect();
    direct.detach();
    m_prompts->files = {m_backup};
    m_prompts->answers = {true};
    QWidget host;
    TBackupCommands commands(*dm, &host);
    commands.Restaurar1Click();
    QVERIFY2(m_prompts->errors.isEmpty(),
             qPrintable(m_prompts->errors.join(' ') + m_prompts->details.join(' ')));
    // Asked only once the file was proven, with the day it was made as the backup says (not the file's
    // date).
    vault::BackupReader backup(m_backup);
    // Unlocking with the practice key is what lets made() read the backup's own date.
    backup.unlock(*vault::passphrases().practiceKey());
    QVERIFY(backup.made().isValid());
    // Exactly one question, and its date comes from the backup's contents.
    QCOMPARE(m_prompts->questions,
             QStringList{QStringLiteral("Replace all current data with the backup of %1?")
                             .arg(backup.made().toString(QStringLiteral("dd/MM/yyyy")))});
    const QFileInfo copy(maint::RestoreJob::safetyCopyPath());
    QVERIFY(copy.size() > 0);
    // The safety copy must carry no read or write rights for group or others.
    QCOMPARE(copy.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    // The copy's folder must carry no read or list rights for group or others.
    QCOMPARE(QFileInfo(copy.path()).permissions() &
                 (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(patientsNow(), kPatientsInBackup);
}

QTEST_MAIN(TestInterruptedRestore)
#include "tst_interruptedrestore.moc"
