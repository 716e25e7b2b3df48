/*
 * Tests what happens to unsaved rows when the program ends. A child process opens patient 3 and is
 * sent a signal; it must post what it can and write the rest to a recovery file in the folder it
 * was given. TfrmTarn::OfferRecovery on a later window then reads that file, asks the user, and
 * either restores the rows or sets the file aside. Each test gets a fresh data module, a temporary
 * recovery folder and three patients, two of them named Bruno. RecordingScope swaps in a prompt
 * recorder, SmallDisk mounts a tiny file system to fill, and row and content build recovery JSON.
 */
#include "lib/dataset/dberror.h"
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tcprelay.h"
#include "ui/main_tarn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

// A termination signal closes the program as its window's close does, without questions; what cannot be
// saved is kept in a recovery file that the next start offers to put back.
class TestTermination : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup();

    void signalSavesWhatItCanAndTheNextStartPutsTheRestBack_data();
    void signalSavesWhatItCanAndTheNextStartPutsTheRestBack();
    void restoredEditStillRefusesAChangeMadeElsewhere_data();
    void restoredEditStillRefusesAChangeMadeElsewhere();
    void fileNotApplied_data();
    void fileNotApplied();
    void declinedChangesAreSetAside();
    void unattendedCloseWithTheLinkDownKeepsTheTypedRow_data();
    void unattendedCloseWithTheLinkDownKeepsTheTypedRow();
    void fullDiskLeavesNoPartialFileAndSaysSo_data();
    void fullDiskLeavesNoPartialFileAndSaysSo();
    void fileFollowsTheDatabaseWhateverItsHostName_data();
    void fileFollowsTheDatabaseWhateverItsHostName();
    void numberNowHoldingAnotherNameIsAskedAbout_data();
    void numberNowHoldingAnotherNameIsAskedAbout();

private:
    // Built on first use, so tests that only write files never create a window.
    TfrmTarn& window();
    // The file path depends on the identity the server reports for the database, so the module is
    // connected first when that identity is still empty.
    RecoveryFile recovery() const;
    void writeRecovery(const QByteArray& bytes);
    bool anyRowPending() const;
    // Runs the program's stand-in on patient 3 until it is ready, then sends it `signal`; returns what it
    // wrote to its standard error.
    QByteArray signalChild(int signal, const QString& recoveryFolder);

    // Reset last in cleanup, after the module is dropped, so the folder outlives everything that
    // writes into it.
    std::unique_ptr<QTemporaryDir> m_recoveryFolder;
    // Destroyed first in cleanup, because the window is built on the data module.
    std::unique_ptr<TfrmTarn> m_window;
};

namespace {

// Records every prompt with the default a question offered, and answers as told.
class RecordingPrompts : public prompts::ScriptedHandler
{
public:
    bool answer = true;
    QList<bool> defaults;
    QStringList messages;
    // Every question gets the same answer; text and default are stored in matching order.
    bool yesNo(QWidget*, const QString& text, bool yesIsDefault) override
    {
        questions << text;
        defaults << yesIsDefault;
        return answer;
    }
    void message(QWidget*, const QString& text, prompts::Icon) override { messages << text; }
};

// Puts a RecordingPrompts in place for one test, and the fixture's handler back after.
class RecordingScope
{
public:
    RecordingScope()
    {
        auto handler = std::make_unique<RecordingPrompts>();
        m_handler = handler.get();
        // install hands back the handler it replaces; keeping it lets the destructor put it back.
        m_previous = prompts::install(std::move(handler));
    }
    ~RecordingScope() { prompts::install(std::move(m_previous)); }
    // Gives the test access to the recorded questions, defaults and messages.
    RecordingPrompts* operator->() const { return m_handler; }

private:
    RecordingPrompts* m_handler;
    std::unique_ptr<prompts::Handler> m_previous;
};

// A file system of a few pages mounted at `path` for one test, unmounted when it goes.
class SmallDisk
{
public:
    explicit SmallDisk(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        // A tmpfs of 16k; m_mounted is true only when mount exits with 0, including when it cannot
        // start at all.
        m_mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", path}) == 0;
    }
    ~SmallDisk()
    {
        // Unmounts only what this object mounted.
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    bool mounted() const { return m_mounted; }
    // Takes every byte left.
    void fill() const
    {
        QFile filler(m_path + "/filler");
        // If the filler cannot be opened, the disk is left as it is.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'x');
        // Unbuffered, so each 512-byte block reaches the file system; the loop stops at the first
        // short or failed write, once no space is left.
        while (filler.write(block) == block.size()) {
        }
    }

private:
    QString m_path;
    bool m_mounted = false;
};

// One kept row: the data set, the insert state, the parameters the data set was opened with, and
// the typed field values.
QJsonObject row(const QString& dataSet, const QJsonObject& params, const QJsonObject& values)
{
    return {{"dataSet", dataSet}, {"state", "insert"}, {"params", params}, {"values", values}};
}

// Builds a whole recovery file whose patient is always named Bruno; the id is a QJsonValue, so
// cases can point at 2, 3 or 99.
QByteArray content(const QJsonValue& patient, const QJsonArray& rows)
{
    const QJsonObject json{{"patient", QJsonObject{{"id", patient}, {"name", "Bruno"}}}, {"rows", rows}};
    return QJsonDocument(json).toJson();
}

} // namespace

void TestTermination::init()
{
    newDataModule();
    m_recoveryFolder = std::make_unique<QTemporaryDir>();
    // Keeps every recovery file of the test inside its own temporary folder.
    dm->setRecoveryFolder(m_recoveryFolder->path());
    addPatient(1, "Ana");
    addPatient(2, "Bruno"); // two patients of one name: only the number tells them apart
    addPatient(3, "Bruno");
}

void TestTermination::cleanup()
{
    // The window goes before the module it uses, and the folder goes last.
    m_window.reset();
    dropDataModule();
    m_recoveryFolder.reset();
}

TfrmTarn& TestTermination::window()
{
    if (!m_window)
        m_window = std::make_unique<TfrmTarn>(*dm);
    return *m_window;
}

RecoveryFile TestTermination::recovery() const
{
    // Keyed by what the server says the database is: known once the module has been connected.
    if (TdmAccess::connection(*dm).databaseIdentity().isEmpty())
        dm->Connect();
    return dm->recoveryFile();
}

// Failures come back as text starting with "FAILED" because QVERIFY cannot be used in a function
// that returns a value; callers check that prefix.
QByteArray TestTermination::signalChild(int signal, const QString& recoveryFolder)
{
    QProcess child;
    // Arguments: database folder, recovery folder and patient number 3.
    child.start(LUDORA_TERMINATION_CHILD, {db->folder(), recoveryFolder, "3"});
    QByteArray said;
    // Collects standard output until "ready" appears, or a wait of up to 60 seconds passes with no
    // new output.
    while (!said.contains("ready") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    if (!said.contains("ready")) {
        child.kill();
        child.waitForFinished();
        return "FAILED: not ready. " + child.readAllStandardError();
    }
    // The login the program was given is not left readable in the environment it started with.
    QFile environment(QStringLiteral("/proc/%1/environ").arg(child.processId()));
    // /proc/<pid>/environ holds the environment the process started with; finding the test's
    // ISC_PASSWORD there counts as a failure.
    if (environment.open(QIODevice::ReadOnly) &&
        environment.readAll().contains("ISC_PASSWORD=" + qgetenv("ISC_PASSWORD"))) {
        child.kill();
        child.waitForFinished();
        return "FAILED: the password is readable in /proc/<pid>/environ";
    }
    ::kill(pid_t(child.processId()), signal);
    // The child must end by itself, with exit code 0, within 60 seconds of the signal.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return "FAILED: the program did not end well. " + child.readAllStandardError();
    // The child's standard error is returned so tests can check what it reported.
    return child.readAllStandardError();
}

void TestTermination::writeRecovery(const QByteArray& bytes)
{
    // Writes where the module itself will look; a failed open only returns from this helper, after
    // recording the failure.
    QFile file(recovery().path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool TestTermination::anyRowPending() const
{
    // Any data set still in edit or insert counts as a pending row.
    for (const ds::DataSet* d : TdmAccess::connection(*dm).dataSets())
        if (d->isEditing())
            return true;
    return false;
}

void TestTermination::signalSavesWhatItCanAndTheNextStartPutsTheRestBack_data()
{
    QTest::addColumn<int>("termination");
    QTest::newRow("SIGTERM") << SIGTERM; // the client library answers these two itself
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestTermination::signalSavesWhatItCanAndTheNextStartPutsTheRestBack()
{
    QFETCH(int, termination);
    const QByteArray said = signalChild(termination, m_recoveryFolder->path());
    QVERIFY2(!said.startsWith("FAILED"), said.constData());

    // Saved through the connection the client library would have closed; the rest kept, for the user only.
    QCOMPARE(scalar("select count(*) from PAIS where PACIENTE = 3 and NOME = 'Maria'"), 1);
    // The sibling row could not be saved, so it must appear only in the recovery file.
    QCOMPARE(scalar("select count(*) from IRMAO"), 0);
    QVERIFY(recovery().exists());
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(recovery().path()).constData(), &info), 0);
    // Masking with 0777 keeps the permission bits, which must be read and write for the owner
    // alone.
    QCOMPARE(info.st_mode & 0777, 0600u);

    // The next start offers it; Yes puts the sibling back on the second Bruno, ready to be finished.
    answerYes = true;
    window().OfferRecovery();
    QCOMPARE(answersAsked, QStringList{"Ludora was closed with unsaved changes of Bruno: restore them?"});
    QCOMPARE(errorsShown, QStringList());
    // Restoring selects patient 3 by number, not the first Bruno.
    QCOMPARE(dm->qryPacienteID->asInteger(), 3);
    QCOMPARE(dm->qryIrmao.state(), ds::DataSet::State::Insert);
    QCOMPARE(dm->qryIrmao.fieldByName("NOME")->asString(), "Caio");
    // The restored sibling is still in Insert, so the missing birth date can be added and the row
    // posted.
    dm->qryIrmao.fieldByName("NASCIMENTO")->setValue(QDate(2018, 4, 1));
    dm->qryIrmao.post();
    QCOMPARE(scalar("select PACIENTE from IRMAO where NOME = 'Caio'"), 3);
    QVERIFY(!recovery().exists()); // set aside: offered once
    answersAsked.clear();
    window().OfferRecovery();
    // A file already taken up is not offered a second time.
    QCOMPARE(answersAsked, QStringList());
}

void TestTermination::restoredEditStillRefusesAChangeMadeElsewhere_data()
{
    QTest::addColumn<bool>("changedElsewhere");
    QTest::newRow("unchanged: saved") << false;
    QTest::newRow("changed meanwhile: refused") << true;
}

void TestTermination::restoredEditStillRefusesAChangeMadeElsewhere()
{
    QFETCH(bool, changedElsewhere);
    // The window is built before the edit, as in the running program.
    window();
    QVERIFY(dm->qryPaciente.locate("ID", 3));
    dm->qryPacienteNOME->setValue("Bruno Alves");
    // KeepPending writes the pending edit to the recovery file; cancel then drops it in memory,
    // and moving to patient 1 makes the restore find patient 3 again.
    dm->KeepPending({});
    dm->qryPaciente.cancel();
    QVERIFY(dm->qryPaciente.locate("ID", 1));
    if (changedElsewhere)
        direct.execute("update PACIENTE set NOME = 'Bruno Costa' where ID = 3");

    dm->RestorePending(recovery().read());
    QCOMPARE(dm->qryPacienteID->asInteger(), 3);
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Edit);
    QCOMPARE(dm->qryPacienteNOME->asString(), "Bruno Alves");
    if (changedElsewhere) {
        // The restored edit keeps the row as it was read before, so a post over the other change
        // is refused and that change survives.
        QVERIFY_THROWS_EXCEPTION(ds::ConflictError, dm->qryPaciente.post());
        QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Bruno Costa'"), 1);
    } else {
        dm->qryPaciente.post();
        QCOMPARE(scalar("select count(*) from PACIENTE where ID = 3 and NOME = 'Bruno Alves'"), 1);
    }
}

// Each case is a file that must not be applied, paired with a fragment of the error the user
// should see.
void TestTermination::fileNotApplied_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    const QJsonObject mother = row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Maria"}});
    // Cut off partway through, so it is not valid JSON.
    QTest::newRow("damaged") << QByteArray("{\"patient\": {\"id\": 3, \"na") << "is damaged";
    QTest::newRow("patient gone") << content(99, {mother}) << "no longer in the database";
    // The file names patient 2 while its row was read for patient 3.
    QTest::newRow("rows read for another patient")
        << content(2, {mother}) << "do not belong to that patient's record";
    QTest::newRow("a row naming another patient")
        << content(3, {row("qryIrmao", {{"PACIENTE", 3}}, {{"PACIENTE", 2}, {"NOME", "Caio"}})})
        << "do not belong to that patient's record";
    // One row is fine and the other holds a date as a plain number; the good row must not be
    // applied alone.
    QTest::newRow("one good row, one unreadable")
        << content(3, {mother, row("qryIrmao", {{"PACIENTE", 3}}, {{"NASCIMENTO", 20180401}})})
        << "cannot be read";
    QTest::newRow("a field the table lacks")
        << content(3, {row("qryMae", {}, {{"SALDO", 1}})}) << "cannot be read";
}

// Never half applied, never dropped: the file stays as it was, and the user is told why.
void TestTermination::fileNotApplied()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    writeRecovery(file);
    // Yes is the answer, so any refusal comes from the file itself and not from the user
    // declining.
    answerYes = true;
    window().OfferRecovery();
    QCOMPARE(errorsShown.size(), 1);
    QVERIFY2(errorsShown[0].contains(error), qPrintable(errorsShown[0]));
    // The message names the file, so the user can find it.
    QVERIFY(errorsShown[0].contains(recovery().path()));
    QVERIFY(!anyRowPending());
    QFile kept(recovery().path());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The file is left byte for byte as it was written.
    QCOMPARE(kept.readAll(), file);
}

void TestTermination::declinedChangesAreSetAside()
{
    const QByteArray file =
        content(3, {row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Maria"}})});
    writeRecovery(file);
    // Declining removes the file from its place and keeps its content unchanged under a name
    // matching *.discarded-*.
    answerYes = false;
    window().OfferRecovery();
    QCOMPARE(answersAsked.size(), 1);
    QVERIFY(!anyRowPending());
    QVERIFY(!recovery().exists());
    const QStringList aside = QDir(m_recoveryFolder->path()).entryList({"*.discarded-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(m_recoveryFolder->path()).filePath(aside[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), file);
}

// A logout while the server cannot be reached: one attempt to reconnect, then the typed row goes to the
// recovery file instead of being dropped.
void TestTermination::unattendedCloseWithTheLinkDownKeepsTheTypedRow_data()
{
    QTest::addColumn<bool>("lossKnown");
    QTest::newRow("loss found by the close") << false;
    QTest::newRow("loss known before") << true;
}

void TestTermination::unattendedCloseWithTheLinkDownKeepsTheTypedRow()
{
    QFETCH(bool, lossKnown);
    TcpRelay relay;
    // The module reaches the server through a relay, so the link can be cut from the test.
    dm->setDatabaseHost(QStringLiteral("127.0.0.1/%1").arg(relay.port()));
    TfrmTarn& w = window();
    QVERIFY(dm->qryPaciente.locate(QStringLiteral("ID"), 3));
    dm->qryPacienteNOME->setValue("Bruno Alves");
    // The link is cut while the edit is still unsaved.
    relay.cut();
    if (lossKnown) {
        // Any std::exception is accepted; the point is that the post cannot go through.
        try {
            dm->qryPaciente.post();
            QFAIL("saved through a cut link");
        } catch (const std::exception&) {
        }
        QVERIFY(dm->ConnectionLost());
        // After the failed post, the module marks the connection as lost but keeps the row in
        // edit.
        QVERIFY(dm->qryPaciente.isEditing());
    }
    // Closes without asking the user anything.
    w.CloseUnattended();
    QVERIFY(recovery().exists());
    const QJsonObject kept = recovery().read();
    QCOMPARE(kept.value("patient").toObject().value("id").toInt(), 3);
    QVERIFY(QJsonDocument(kept).toJson().contains("Bruno Alves"));
    // The edit stayed only in the file; it never reached the database.
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Bruno Alves'"), 0);
}

void TestTermination::fullDiskLeavesNoPartialFileAndSaysSo_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::newRow("nothing waiting before") << false;
    QTest::newRow("rows of an earlier close waiting") << true;
}

// A recovery file is written whole or not at all, an earlier one is never replaced by less, and what
// cannot be kept is said where an administrator looks.
void TestTermination::fullDiskLeavesNoPartialFileAndSaysSo()
{
    QFETCH(bool, earlier);
    const SmallDisk disk(m_recoveryFolder->path() + "/full");
    if (!disk.mounted())
        QSKIP("a small file system cannot be mounted here");
    dm->setRecoveryFolder(m_recoveryFolder->path() + "/full");
    const QByteArray before =
        content(3, {row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Marta"}})});
    // An earlier file is written before the disk is filled, so it is present when the new write
    // fails.
    if (earlier)
        writeRecovery(before);
    disk.fill();

    // The child is given the full folder as its recovery folder.
    const QByteArray said = signalChild(SIGTERM, m_recoveryFolder->path() + "/full");
    QVERIFY2(said.contains("Ludora could not keep the unsaved changes: "), said.constData());
    QVERIFY2(said.contains("No space left on device"), said.constData());
    // Hidden files are listed too, so a partial file with a hidden name would also be caught.
    QStringList left = QDir(m_recoveryFolder->path() + "/full").entryList(QDir::Files | QDir::Hidden);
    // The filler file is not part of the check.
    left.removeAll("filler");
    if (earlier) {
        QCOMPARE(left, QStringList{QFileInfo(recovery().path()).fileName()});
        QFile kept(recovery().path());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
    } else {
        QCOMPARE(left, QStringList());
    }
    // What could be saved was still saved even though the disk was full.
    QCOMPARE(scalar("select count(*) from PAIS where PACIENTE = 3 and NOME = 'Maria'"), 1);
}

void TestTermination::fileFollowsTheDatabaseWhateverItsHostName_data()
{
    // Three values are special: "relay" keeps the rows through the relay, while the other two
    // write a file directly instead of through a module.
    QTest::addColumn<QString>("keptThrough"); // the host of the module that kept the rows
    QTest::addColumn<QString>("startedThrough");
    QTest::newRow("localhost, then 127.0.0.1") << "localhost"
                                               << "127.0.0.1";
    QTest::newRow("127.0.0.1 through a relay, then localhost") << "relay"
                                                               << "localhost";
    QTest::newRow("written by host and path before, same host") << "file keyed by host"
                                                                << "localhost";
    QTest::newRow("another database: told, not offered") << "another database"
                                                         << "localhost";
}

void TestTermination::fileFollowsTheDatabaseWhateverItsHostName()
{
    QFETCH(QString, keptThrough);
    QFETCH(QString, startedThrough);
    TcpRelay relay;
    const QString folder = m_recoveryFolder->path();
    const QByteArray mother =
        content(3, {row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Maria"}})});
    QString otherFile;
    if (keptThrough == "file keyed by host") {
        // A file keyed by host and database path must still be found once the key is the server's
        // identity.
        RecoveryFile(folder, "localhost:" + dm->databaseFile())
            .write(QJsonDocument::fromJson(mother).object());
    } else if (keptThrough == "another database") {
        // A file for a different database is reported but never offered.
        const RecoveryFile other(folder, "elsewhere:/srv/ludora/ludora.fdb");
        other.write(QJsonDocument::fromJson(mother).object());
        otherFile = other.path();
    } else {
        // A second module keeps the rows through the given host and then cancels, so only the file
        // holds them.
        Tdm keeper(db->folder());
        keeper.setRecoveryFolder(folder);
        keeper.setDatabaseHost(keptThrough == "relay" ? QStringLiteral("127.0.0.1/%1").arg(relay.port())
                                                      : keptThrough);
        keeper.qryPaciente.open();
        QVERIFY(keeper.qryPaciente.locate("ID", 3));
        keeper.qryMae.fieldByName("NOME")->setValue("Maria");
        keeper.KeepPending({});
        keeper.qryMae.cancel();
    }

    // Installed after the rows are kept, so only the prompts of OfferRecovery are recorded.
    const RecordingScope prompts;
    dm->setDatabaseHost(startedThrough);
    window().OfferRecovery();
    // An empty otherFile marks the cases where the file must be found and offered.
    if (otherFile.isEmpty()) {
        QCOMPARE(prompts->questions,
                 QStringList{"Ludora was closed with unsaved changes of Bruno: restore them?"});
        QCOMPARE(prompts->messages, QStringList());
        QCOMPARE(dm->qryPacienteID->asInteger(), 3);
        QCOMPARE(dm->qryMae.fieldByName("NOME")->asString(), "Maria");
        QVERIFY(dm->qryMae.isEditing());
    } else {
        QCOMPARE(prompts->questions, QStringList());
        QCOMPARE(prompts->messages.size(), 1);
        // The message names both the folder and the file, so the user can find the file that was
        // not applied.
        QVERIFY2(prompts->messages[0].contains(folder) &&
                     prompts->messages[0].contains(QFileInfo(otherFile).fileName()),
                 qPrintable(prompts->messages[0]));
        // The other database's file stays in place.
        QVERIFY(QFile::exists(otherFile));
        QVERIFY(!anyRowPending());
    }
}

void TestTermination::numberNowHoldingAnotherNameIsAskedAbout_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes: restored on that number") << true;
    QTest::newRow("No: nothing restored, the file set aside") << false;
}

// A file that names one child and numbers another restores nothing unless the user, told both, says so.
void TestTermination::numberNowHoldingAnotherNameIsAskedAbout()
{
    QFETCH(bool, yes);
    // The file names "Someone Else Entirely" but numbers patient 1, who is Ana.
    QJsonObject file{
        {"patient", QJsonObject{{"id", 1}, {"name", "Someone Else Entirely"}}},
        {"rows", QJsonArray{row("qryMae", {{"PACIENTE", 1}}, {{"PACIENTE", 1}, {"NOME", "Maria"}})}}};
    writeRecovery(QJsonDocument(file).toJson());
    const RecordingScope prompts;
    prompts->answer = yes;
    window().OfferRecovery();
    QCOMPARE(prompts->questions,
             QStringList{"Ludora was closed with unsaved changes of Someone Else Entirely, patient number 1, "
                         "but patient number 1 is now Ana. Restore them on Ana?"});
    // This question defaults to No.
    QCOMPARE(prompts->defaults, QList<bool>{false});
    QCOMPARE(prompts->errors, QStringList());
    if (yes) {
        QCOMPARE(dm->qryPacienteID->asInteger(), 1);
        QVERIFY(dm->qryMae.isEditing());
        QCOMPARE(dm->qryMae.fieldByName("NOME")->asString(), "Maria");
        dm->qryMae.post();
        QCOMPARE(scalar("select count(*) from PAIS where PACIENTE = 1 and NOME = 'Maria'"), 1);
    } else {
        QVERIFY(!anyRowPending());
        QVERIFY(!recovery().exists());
        // Declining sets the file aside, leaving exactly one discarded copy.
        QCOMPARE(QDir(m_recoveryFolder->path()).entryList({"*.discarded-*"}, QDir::Files).size(), 1);
    }
    // The data module refuses it too when nobody said Yes.
    QVERIFY_THROWS_EXCEPTION(ds::Error, dm->RestorePending(file));
}

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
