#include "tests/support/tcprelay.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/serverwait.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

// A server that stops answering without breaking the link: the window says that it waits, stays in use,
// and lets the user stop waiting; the typed row stays and is saved once the server answers.
class TestServerWait : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup();

    void saveToASilentServer_data();
    void saveToASilentServer();

private:
    std::unique_ptr<TcpRelay> m_relay;
};

void TestServerWait::init()
{
    newWindowFixture();
    m_relay = std::make_unique<TcpRelay>();
    dm->setDatabaseHost(QStringLiteral("127.0.0.1/%1").arg(m_relay->port()));
    addPatient(1, "Ana");
}

void TestServerWait::cleanup()
{
    dropWindowFixture();
    m_relay.reset();
}

void TestServerWait::saveToASilentServer_data()
{
    QTest::addColumn<bool>("stop"); // else the server answers while the window waits
    QTest::newRow("stop waiting: kept, saved later") << true;
    QTest::newRow("the answer comes: saved, the wait closes by itself") << false;
}

void TestServerWait::saveToASilentServer()
{
    QFETCH(bool, stop);
    TfrmTarn& w = window();
    w.setServerPatience(std::chrono::milliseconds(300));
    dm->qryPacienteNOME->setValue("Ana Lima");
    m_relay->blackhole();

    // What the user sees while the save waits, looked at from the window's own event loop.
    QString said;
    bool closedByItself = false;
    QTimer look;
    look.setInterval(100);
    connect(&look, &QTimer::timeout, this, [&] {
        auto* wait = qobject_cast<TServerWait*>(QApplication::activeModalWidget());
        if (!wait || !said.isEmpty())
            return;
        said = wait->findChild<QLabel*>("lblServerWait")->text();
        if (stop) {
            QTest::mouseClick(wait->findChild<QPushButton*>("btnStopWaiting"), Qt::LeftButton);
        } else {
            m_relay->restore();
            connect(wait, &QDialog::accepted, this, [&] { closedByItself = true; });
        }
    });
    look.start();
    w.DataSetPost1->trigger();
    look.stop();
    QCOMPARE(said, TServerWait::kText);

    if (stop) {
        QVERIFY(dm->ConnectionLost());
        QVERIFY(dm->qryPaciente.isEditing());
        QCOMPARE(dm->qryPacienteNOME->asString(), "Ana Lima");
        QTRY_COMPARE(prompter().errors, QStringList{TfrmTarn::kConnectionLostText});
        QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Ana Lima'"), 0);
        m_relay->restore();
        w.DataSetPost1->trigger();
    } else {
        QVERIFY(closedByItself);
        QCOMPARE(prompter().errors, QStringList());
    }
    QVERIFY(!dm->qryPaciente.isEditing());
    QCOMPARE(scalar("select count(*) from PACIENTE where ID = 1 and NOME = 'Ana Lima'"), 1);
}

QTEST_MAIN(TestServerWait)
#include "tst_serverwait.moc"
