#include "lib/dataset/dberror.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tcprelay.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The data module reaching the server through a relay the tests cut and restore: typed rows survive a
// broken link and save once it is back, exactly once, on the same patient.
class TestReconnect : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup();

    void typedRowSavesAfterTheLinkIsBack_data();
    void typedRowSavesAfterTheLinkIsBack();
    void saveCutOffBeforeItsAnswerIsNotRepeated_data();
    void saveCutOffBeforeItsAnswerIsNotRepeated();
    void changeOfPatientCutOffIsPutInStep();
    void closingWhileLostDropsNothingSilently();

private:
    // Saves the row, expecting the broken link to refuse it.
    void postFailsWithLostLink(ds::DataSet& d);

    // Breaks the link: as a pulled cable, or as a network that drops everything (then every wait for the
    // server is given up at once, as a user who stops waiting does).
    void breakLink(bool silent);

    std::unique_ptr<TcpRelay> relay;
    bool m_silent = false;
    int m_waits = 0;
};

void TestReconnect::init()
{
    newDataModule();
    relay = std::make_unique<TcpRelay>();
    dm->setDatabaseHost(QStringLiteral("127.0.0.1/%1").arg(relay->port()));
    addPatient(1, "Ana");
    addPatient(2, "Bia");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES "
                   "(10, '2026-01-05', '09:00', 2, 'played with the ball')");
    direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES "
                   "(11, '2026-01-12', '09:00', 1, 'Ana''s notes')");
}

void TestReconnect::breakLink(bool silent)
{
    m_silent = silent;
    m_waits = 0;
    if (!silent) {
        relay->cut();
        return;
    }
    dm->setSlowCallHandler(
        [this](fb::SlowCall& call) {
            ++m_waits;
            if (m_silent) {
                call.stopWaiting();
                return;
            }
            QEventLoop loop;
            connect(&call, &fb::SlowCall::finished, &loop, &QEventLoop::quit);
            if (!call.isFinished())
                loop.exec();
        },
        std::chrono::milliseconds(200));
    relay->blackhole();
}

void TestReconnect::cleanup()
{
    dropDataModule();
    relay.reset();
}

void TestReconnect::postFailsWithLostLink(ds::DataSet& d)
{
    try {
        d.post();
        QFAIL("the save went through a cut link");
    } catch (const std::exception& e) {
        QVERIFY2(ds::isConnectionLost(e), e.what());
    }
    QVERIFY(d.isEditing());
}

void TestReconnect::typedRowSavesAfterTheLinkIsBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inBackground"); // reconnected by the retry, else by the save itself
    QTest::addColumn<bool>("silent");       // the link drops everything and the wait is given up
    QTest::newRow("patient edit, next action") << "patient" << false << false;
    QTest::newRow("patient edit, retry") << "patient" << true << false;
    QTest::newRow("new session") << "session" << false << false;
    QTest::newRow("memo edit") << "memo" << true << false;
    // A memo not read yet when the link broke is read by the row's key through the new attachment.
    QTest::newRow("edit beside an unread memo") << "unread memo" << false << false;
    QTest::newRow("patient edit, silent link, next action") << "patient" << false << true;
    QTest::newRow("new session, silent link, retry") << "session" << true << true;
}

void TestReconnect::typedRowSavesAfterTheLinkIsBack()
{
    QFETCH(QString, typed);
    QFETCH(bool, inBackground);
    QFETCH(bool, silent);
    QSignalSpy lost(dm.get(), &Tdm::connectionLost);
    QSignalSpy restored(dm.get(), &Tdm::connectionRestored);
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 2));

    ds::DataSet& d = typed == "patient" ? dm->qryPaciente : dm->qryConsulta;
    if (typed == "patient") {
        dm->qryPacienteNOME->setValue("Bia Souza");
    } else if (typed == "session") {
        d.append();
        d.fieldByName("OBSERVACOES")->setValue("first session after the holidays");
    } else if (typed == "memo") {
        d.fieldByName("OBSERVACOES")->setValue("drew the family");
    } else {
        d.fieldByName("HORA")->setValue(QTime(10, 30));
    }

    breakLink(silent);
    postFailsWithLostLink(d);
    QVERIFY(dm->ConnectionLost());
    QVERIFY(!dm->Connected());
    postFailsWithLostLink(d); // still down: refused again, but the loss was reported once
    QCOMPARE(lost.count(), 1);
    QVERIFY(!dm->Resume());
    QCOMPARE(m_waits, silent ? 3 : 0);

    m_silent = false;
    relay->restore();
    if (inBackground)
        QVERIFY(dm->Resume());
    d.post();
    QCoreApplication::processEvents();
    QVERIFY(dm->Connected());
    QCOMPARE(restored.count(), 1);
    QCOMPARE(dm->qryPacienteID->asInteger(), 2);

    if (typed == "patient") {
        QCOMPARE(scalar("select count(*) from PACIENTE where ID = 2 and NOME = 'Bia Souza'"), 1);
    } else if (typed == "session") {
        QCOMPARE(scalar("select count(*) from CONSULTA where PACIENTE = 2"), 2);
        QCOMPARE(scalar("select count(*) from CONSULTA where PACIENTE = 2 and "
                        "OBSERVACOES = 'first session after the holidays'"),
                 1);
    } else if (typed == "memo") {
        QCOMPARE(scalar("select count(*) from CONSULTA where ID = 10 and OBSERVACOES = 'drew the family'"),
                 1);
    } else {
        QCOMPARE(scalar("select count(*) from CONSULTA where ID = 10 and HORA = '10:30' and "
                        "OBSERVACOES = 'played with the ball'"),
                 1);
    }
    QCOMPARE(scalar("select count(*) from CONSULTA where ID = 11 and OBSERVACOES = 'Ana''s notes'"), 1);
}

void TestReconnect::saveCutOffBeforeItsAnswerIsNotRepeated_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("saves");
    QTest::newRow("committed before the link broke") << "same row" << true;
    QTest::newRow("not committed") << "nothing" << true;
    // Another row under the same number is never taken for this one, nor overwritten.
    QTest::newRow("another row holds the number") << "other row" << false;
}

void TestReconnect::saveCutOffBeforeItsAnswerIsNotRepeated()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, saves);
    dm->qryPaciente.open();
    QVERIFY(dm->qryPaciente.locate("ID", 2));
    ds::DataSet& d = dm->qryConsulta;
    d.append();
    const int id = int(direct.nextValue("GERADOR"));
    d.fieldByName("ID")->setValue(id); // drawn already: the insert itself meets the broken link
    d.fieldByName("OBSERVACOES")->setValue("typed notes");
    const QDate day = d.fieldByName("DATA")->asDate();
    const QTime time = d.fieldByName("HORA")->asTime();

    relay->cut();
    postFailsWithLostLink(d);
    // What the server may have done with the insert before its answer was lost.
    if (meanwhile == "same row")
        direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :D, :H, 2, "
                       "'typed notes')",
                       {{"ID", id}, {"D", day}, {"H", time}});
    else if (meanwhile == "other row")
        direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, "
                       "'2020-02-02', '08:00', 1, 'someone else''s')",
                       {{"ID", id}});
    relay->restore();
    d.fieldByName("OBSERVACOES")->setValue("typed notes, and more"); // typing goes on meanwhile

    if (saves) {
        d.post();
        QCOMPARE(scalar(QStringLiteral("select count(*) from CONSULTA where ID = %1 and PACIENTE = 2 and "
                                       "OBSERVACOES = 'typed notes, and more'")
                            .arg(id)),
                 1);
    } else {
        QVERIFY_THROWS_EXCEPTION(ds::DatabaseError, d.post());
        QVERIFY(d.state() == ds::DataSet::State::Insert);
        QCOMPARE(d.fieldByName("OBSERVACOES")->asString(), "typed notes, and more");
        QCOMPARE(scalar(QStringLiteral("select count(*) from CONSULTA where ID = %1 and PACIENTE = 1 and "
                                       "OBSERVACOES = 'someone else''s'")
                            .arg(id)),
                 1);
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from CONSULTA where ID = %1").arg(id)), 1);
}

void TestReconnect::changeOfPatientCutOffIsPutInStep()
{
    dm->qryPaciente.open();
    dm->qryPaciente.last(); // both patients read whole: the move itself needs no server
    dm->qryPaciente.first();
    QCOMPARE(dm->qryConsulta.param("PACIENTE").toInt(), 1);
    relay->cut();
    // The move happens; reading the new patient's rows fails part way.
    QVERIFY_THROWS_EXCEPTION(std::exception, dm->qryPaciente.next());
    QCOMPARE(dm->qryPacienteID->asInteger(), 2);

    relay->restore();
    int changes = 0;
    dm->OnPacienteChange = [&] { ++changes; };
    QVERIFY(dm->Resume());
    for (ds::DataSet* detail : {&dm->qryPai, &dm->qryMae, &dm->qryIrmao, &dm->qryConsulta,
                                &dm->qryReavaliacao, &dm->qryIndicacao, &dm->qryOrientacao})
        QVERIFY2(detail->isActive() && detail->param("PACIENTE").toInt() == 2, qPrintable(detail->name()));
    QVERIFY(dm->qryHistorico.isActive() && dm->qryHistorico.param("ID").toInt() == 2);
    QCOMPARE(dm->qryConsulta.rowCount(), 1);
    QCOMPARE(dm->qryConsulta.fieldByName("OBSERVACOES")->asString(), "played with the ball");
    QCOMPARE(dm->qryBrinquedoNaConsulta.param("CONSULTA").toInt(), 10);
    QCOMPARE(changes, 1);
}

void TestReconnect::closingWhileLostDropsNothingSilently()
{
    dm->qryPaciente.open();
    dm->qryPacienteNOME->setValue("Ana Lima");
    relay->cut();
    postFailsWithLostLink(dm->qryPaciente);
    QStringList reasons;
    const QList<Tdm::Unsaved> kept = dm->SettlePending([&](const QString& reason) {
        reasons << reason;
        return false;
    });
    QCOMPARE(kept.size(), 1);
    QCOMPARE(reasons.size(), 1);
    QVERIFY(dm->qryPaciente.isEditing());
    relay->restore();
    QVERIFY(dm->SettlePending({}).isEmpty());
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Ana Lima'"), 1);
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
