#include "lib/dataset/dberror.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tcprelay.h"
#include "ui/main_tarn.h"

#include <QFile>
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

private:
    TfrmTarn& window();
    RecoveryFile recovery() const { return dm->recoveryFile(); }
    void writeRecovery(const QByteArray& bytes);
    bool anyRowPending() const;

    std::unique_ptr<QTemporaryDir> m_recoveryFolder;
    std::unique_ptr<TfrmTarn> m_window;
};

namespace {

QJsonObject row(const QString& dataSet, const QJsonObject& params, const QJsonObject& values)
{
    return {{"dataSet", dataSet}, {"state", "insert"}, {"params", params}, {"values", values}};
}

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
    dm->setRecoveryFolder(m_recoveryFolder->path());
    addPatient(1, "Ana");
    addPatient(2, "Bruno"); // two patients of one name: only the number tells them apart
    addPatient(3, "Bruno");
}

void TestTermination::cleanup()
{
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

void TestTermination::writeRecovery(const QByteArray& bytes)
{
    QFile file(recovery().path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool TestTermination::anyRowPending() const
{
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
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(LUDORA_TERMINATION_CHILD, {db->folder(), m_recoveryFolder->path(), "3"});
    QByteArray said;
    while (!said.contains("ready") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    QVERIFY2(said.contains("ready"), said.constData());
    QCOMPARE(::kill(pid_t(child.processId()), termination), 0);
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // Saved through the connection the client library would have closed; the rest kept, for the user only.
    QCOMPARE(scalar("select count(*) from PAIS where PACIENTE = 3 and NOME = 'Maria'"), 1);
    QCOMPARE(scalar("select count(*) from IRMAO"), 0);
    QVERIFY(recovery().exists());
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(recovery().path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    // The next start offers it; Yes puts the sibling back on the second Bruno, ready to be finished.
    answerYes = true;
    window().OfferRecovery();
    QCOMPARE(answersAsked, QStringList{"Ludora was closed with unsaved changes of Bruno: restore them?"});
    QCOMPARE(errorsShown, QStringList());
    QCOMPARE(dm->qryPacienteID->asInteger(), 3);
    QCOMPARE(dm->qryIrmao.state(), ds::DataSet::State::Insert);
    QCOMPARE(dm->qryIrmao.fieldByName("NOME")->asString(), "Caio");
    dm->qryIrmao.fieldByName("NASCIMENTO")->setValue(QDate(2018, 4, 1));
    dm->qryIrmao.post();
    QCOMPARE(scalar("select PACIENTE from IRMAO where NOME = 'Caio'"), 3);
    QVERIFY(!recovery().exists()); // set aside: offered once
    answersAsked.clear();
    window().OfferRecovery();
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
    window();
    QVERIFY(dm->qryPaciente.locate("ID", 3));
    dm->qryPacienteNOME->setValue("Bruno Alves");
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
        QVERIFY_THROWS_EXCEPTION(ds::ConflictError, dm->qryPaciente.post());
        QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Bruno Costa'"), 1);
    } else {
        dm->qryPaciente.post();
        QCOMPARE(scalar("select count(*) from PACIENTE where ID = 3 and NOME = 'Bruno Alves'"), 1);
    }
}

void TestTermination::fileNotApplied_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    const QJsonObject mother = row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Maria"}});
    QTest::newRow("damaged") << QByteArray("{\"patient\": {\"id\": 3, \"na") << "is damaged";
    QTest::newRow("patient gone") << content(99, {mother}) << "no longer in the database";
    QTest::newRow("rows read for another patient")
        << content(2, {mother}) << "do not belong to that patient's record";
    QTest::newRow("a row naming another patient")
        << content(3, {row("qryIrmao", {{"PACIENTE", 3}}, {{"PACIENTE", 2}, {"NOME", "Caio"}})})
        << "do not belong to that patient's record";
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
    answerYes = true;
    window().OfferRecovery();
    QCOMPARE(errorsShown.size(), 1);
    QVERIFY2(errorsShown[0].contains(error), qPrintable(errorsShown[0]));
    QVERIFY(errorsShown[0].contains(recovery().path()));
    QVERIFY(!anyRowPending());
    QFile kept(recovery().path());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), file);
}

void TestTermination::declinedChangesAreSetAside()
{
    const QByteArray file =
        content(3, {row("qryMae", {{"PACIENTE", 3}}, {{"PACIENTE", 3}, {"NOME", "Maria"}})});
    writeRecovery(file);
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
    dm->setDatabaseHost(QStringLiteral("127.0.0.1/%1").arg(relay.port()));
    TfrmTarn& w = window();
    QVERIFY(dm->qryPaciente.locate(QStringLiteral("ID"), 3));
    dm->qryPacienteNOME->setValue("Bruno Alves");
    relay.cut();
    if (lossKnown) {
        try {
            dm->qryPaciente.post();
            QFAIL("saved through a cut link");
        } catch (const std::exception&) {
        }
        QVERIFY(dm->ConnectionLost());
        QVERIFY(dm->qryPaciente.isEditing());
    }
    w.CloseUnattended();
    QVERIFY(recovery().exists());
    const QJsonObject kept = recovery().read();
    QCOMPARE(kept.value("patient").toObject().value("id").toInt(), 3);
    QVERIFY(QJsonDocument(kept).toJson().contains("Bruno Alves"));
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Bruno Alves'"), 0);
}

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
