/*
 * Drives the main window TfrmTarn and its patient registration page against a real database
 * prepared by DataModuleFixture, through QTest key and mouse events and the window's navigator
 * actions. Before each test, init builds a fresh data module, installs a scripted prompt handler
 * that records messages and supplies answers, sends opened URLs into m_opened, and adds four
 * patients; cleanup undoes this, destroying the window before the data module it refers to. Modal
 * dialogs are answered by whenDialogOpens, which polls for the active modal widget from the event
 * loop the dialog runs. Results are read back from the prompter's recorded lists, the datasets and
 * direct SQL.
 */
#include "lib/dbwidgets/dbcombobox.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "tests/support/tcprelay.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/agewords.h"
#include "ui/helpcontext.h"
#include "ui/linkcaption.h"
#include "ui/main_tarn.h"
#include "ui/pagecadastro.h"
#include "ui/tabelas.h"
#include "ui/unlocalizar.h"
#include "ui/urlopener.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// The pointer rests on `control`: the tool-tip is about to show.
void showToolTip(QWidget* control)
{
    // The point is in the widget's own coordinates; QHelpEvent also needs its global position.
    // sendEvent delivers it synchronously, so the widget's tool-tip handler has run before the
    // caller reads toolTip().
    const QPoint at = control->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
}

} // namespace

// The main window and its patient page over a real database.
class TestMainWindow : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init and cleanup around every other private slot.
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot fills a table, and its same-named test runs once per row.
    void ageInWords_data();
    void ageInWords();
    void startUp();
    void startsWithoutAServer();
    void ctrlTabWrapsAndChoosingTheSameTabDoesNothing();
    void navigatorFollowsThePage();
    void patientSavedFromThePage();
    void halfTypedPhoneIsInvalidInput();
    void saveButtonChecksTheBoxBeingTyped();
    void numberBoxReadsBareWhileFocused();
    void dateToolTips();
    void mailLink();
    void search_data();
    void search();
    void failedDetailSaveKeepsTheScreenOnItsPatient();
    void databaseErrorInAMenuSlotIsShownOnce();
    void helpContextsFollowTheParents();
    void declinedPasswordLeavesAClearNotConnectedState();
    void lostConnectionIsToldOnceAndTheTypedRowSavesAfterIt();
    void captionOpensTheTableEditor();
    void closeSavesWhatItCanAndAsksAboutTheRest_data();
    void closeSavesWhatItCanAndAsksAboutTheRest();

private:
    // The window lives in m_window and is built over the test's own data module dm.
    TfrmTarn& window();
    prompts::ScriptedHandler& prompter() { return *m_prompter; }
    // Runs `answer` on the next modal dialog once it is shown.
    void whenDialogOpens(std::function<void(QDialog*)> answer);

    // Owned here and reset in cleanup before dropDataModule, since the window was built over *dm
    // and must not outlive it.
    std::unique_ptr<TfrmTarn> m_window;
    // Not owning: prompts::install takes the handler. Valid from init until cleanup installs
    // nullptr.
    prompts::ScriptedHandler* m_prompter = nullptr;
    // URLs handed to the test's URL opener, in the order they were asked for.
    QList<QUrl> m_opened;
};

void TestMainWindow::initTestCase()
{
    // Set up once for the whole case; each test gets its own data module in init.
    setUpDatabase();
}

void TestMainWindow::init()
{
    newDataModule();
    // The handler is made and installed before any window exists, so every message from start-up
    // on is recorded.
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    m_prompter = handler.get();
    prompts::install(std::move(handler));
    m_opened.clear();
    // Returning true tells the caller the URL opened; nothing leaves the test.
    setUrlOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    // Name order is Ana (315), Bruno (2), Bruno (3), Carla (4); the search rows and the moves to
    // the next patient rely on it, including the two patients who share a name.
    addPatient(315, "Ana", QDate(1999, 5, 1));
    addPatient(2, "Bruno");
    addPatient(3, "Bruno");
    addPatient(4, "Carla");
}

void TestMainWindow::cleanup()
{
    // Window first: it holds a reference to the data module dropped on the next line.
    m_window.reset();
    dropDataModule();
    // Empty opener and no handler, so one test's hooks never reach the next.
    setUrlOpener({});
    prompts::install(nullptr);
}

TfrmTarn& TestMainWindow::window()
{
    return shownMainWindow(m_window, *dm);
}

void TestMainWindow::whenDialogOpens(std::function<void(QDialog*)> answer)
{
    // Parented to the test object, so a timer whose dialog never opens is still freed. It checks
    // every 20 ms for a modal QDialog.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [timer, answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answer runs: answer may type keys or close the dialog, which runs
            // events, and a live timer could call it a second time.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

void TestMainWindow::ageInWords_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    // From 2001-01-01, 424 days reach 2002-03-01, already two calendar months past 2002-01-01, yet
    // it still expects one month; the month changes between 59 and 60 days past the first 365, as
    // with whole 30-day months.
    QTest::newRow("same day") << 0 << "0 years";
    QTest::newRow("20 days") << 20 << "0 years";
    QTest::newRow("365") << 365 << "1 year";
    QTest::newRow("395") << 395 << "1 year and 1 month";
    QTest::newRow("424") << 424 << "1 year and 1 month";
    QTest::newRow("425") << 425 << "1 year and 2 months";
    QTest::newRow("3000") << 3000 << "8 years and 2 months";
}

void TestMainWindow::ageInWords()
{
    QFETCH(int, days);
    QFETCH(QString, text);
    // A fixed start makes every row independent of today's date.
    const QDate from(2001, 1, 1);
    QCOMPARE(AgeInWords(from, from.addDays(days)), text);
}

void TestMainWindow::startUp()
{
    int notified = 0;
    // Built by hand rather than through window() so its state before it is shown can be checked;
    // m_window takes ownership.
    auto* w = new TfrmTarn(*dm);
    m_window.reset(w);
    QVERIFY(dm->qryPaciente.isActive());
    QCOMPARE(dm->qryPacienteNOME->asString(), "Ana");
    QVERIFY(dm->OnPacienteChange); // registered after the first patient was made current
    bool visibleDuringAbout = true;
    // Replaces the about box with a probe that records whether the window was already visible
    // while it ran.
    w->showAbout = [&] { visibleDuringAbout = w->isVisible(); };
    w->ShowAfterAbout();
    QVERIFY(!visibleDuringAbout);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), "Ludora");
    QCOMPARE(w->currentTab(), 0);
    QVERIFY(w->page(0)->isVisible());
    for (int i = 1; i < TfrmTarn::kTabCount; ++i)
        QVERIFY(!w->page(i)->isVisible());
    // The window's own callback is wrapped, not replaced, so it keeps running; one move to the
    // next patient must call it exactly once.
    const auto previous = dm->OnPacienteChange;
    dm->OnPacienteChange = [&] {
        ++notified;
        previous();
    };
    dm->qryPaciente.next();
    QCOMPARE(notified, 1);
    QVERIFY(prompter().shown.isEmpty());
}

void TestMainWindow::startsWithoutAServer()
{
    // A folder that does not exist, so the connection fails. Declared before w, so w is destroyed
    // first at the end of the function.
    Tdm nowhere(db->folder() + "/missing");
    TfrmTarn w(nowhere);
    QCOMPARE(prompter().shown.size(), 1); // one error box, and the window stands
    QVERIFY(!nowhere.qryPaciente.isActive());
    QVERIFY(!w.DataSetNext1->isEnabled());
}

void TestMainWindow::ctrlTabWrapsAndChoosingTheSameTabDoesNothing()
{
    TfrmTarn& w = window();
    // Choosing tab 6 twice, with qryHistorico opened in between, leaves it open: choosing the tab
    // already shown does nothing.
    w.selectTab(6);
    dm->qryHistorico.open();
    w.selectTab(6);
    QVERIFY(dm->qryHistorico.isActive());
    // Ctrl+Tab goes to whichever widget has the focus, or to the window if none; from tab 6 it
    // wraps to tab 0 and leaving tab 6 closes the case history.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab,
                    Qt::ControlModifier);
    QCOMPARE(w.currentTab(), 0);
    QVERIFY(w.page(0)->isVisible());
    QVERIFY(!dm->qryHistorico.isActive());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.currentTab(), 1);
}

void TestMainWindow::navigatorFollowsThePage()
{
    TfrmTarn& w = window();
    QCOMPARE(w.navigatorSource(), &dm->dsPaciente);
    QVERIFY(!w.DataSetFirst1->isEnabled()); // at the first patient
    QVERIFY(w.DataSetNext1->isEnabled());
    // Binding by hand moves every navigator action to the sessions' data source.
    w.BindNavigator(&dm->dsConsulta);
    QCOMPARE(w.DataSetPost1->dataSource(), &dm->dsConsulta);
    // Another page's navigator acts on that page's rows, never on the patient list it does not show.
    w.selectTab(2);
    QCOMPARE(w.navigatorSource(), &dm->dsConsulta);
    QVERIFY(!w.DataSetDelete1->isEnabled()); // no sessions
    // Triggered while disabled: the patient list must still have its four rows.
    w.DataSetDelete1->trigger();
    QCOMPARE(dm->qryPaciente.rowCount(), 4);
    w.selectTab(0); // the patient page takes the navigator back
    QCOMPARE(w.navigatorSource(), &dm->dsPaciente);
    QCOMPARE(w.DataSetCancel1->dataSource(), &dm->dsPaciente);
}

void TestMainWindow::patientSavedFromThePage()
{
    // The lookup rows go in before the window exists, so the combo boxes list them.
    direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (7, 'Escola Viva')");
    direct.execute("INSERT INTO CARATER (ID, CARATER) VALUES (8, 'Reativo')");
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    w.DataSetInsert1->trigger();
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Insert);
    QTest::keyClicks(p->DBEdit2, "Davi Souza");
    // The date boxes take digits alone, as every date box does.
    p->DBEdit3->setFocus();
    // Eight digits without separators read as day, month and year: the stored birth date is
    // 2016-04-05.
    QTest::keyClicks(p->DBEdit3, "05042016");
    p->DBEdit4->setFocus();
    QTest::keyClicks(p->DBEdit4, "01/03/2026");
    p->DBComboBox1->setFocus();
    // setCurrentIndex does not emit activated, which is the user-choice signal, so each choice
    // emits it by hand.
    p->DBComboBox1->setCurrentIndex(2);
    emit p->DBComboBox1->activated(2);
    const int school = p->DBLookupComboBox2->findText("Escola Viva");
    p->DBLookupComboBox2->setCurrentIndex(school);
    emit p->DBLookupComboBox2->activated(school);
    const int character = p->DBLookupComboBox4->findText("Reativo");
    p->DBLookupComboBox4->setCurrentIndex(character);
    emit p->DBLookupComboBox4->activated(character);
    w.DataSetPost1->trigger();
    // The recorded messages, joined, become the failure text.
    QVERIFY2(prompter().shown.isEmpty(), qPrintable(prompter().shown.join('|')));
    const auto row =
        direct.select("select STATUS, ESCOLA, CARATER, NASCIMENTO from PACIENTE where NOME = 'Davi Souza'")
            .rows;
    QCOMPARE(row.size(), 1);
    // STATUS holds "F" from the third entry of DBComboBox1; the two lookups store the IDs 7 and 8
    // inserted above.
    QCOMPARE(row[0][0].toString(), "F");
    QCOMPARE(row[0][1].toInt(), 7);
    QCOMPARE(row[0][2].toInt(), 8);
    QCOMPARE(row[0][3].toDate(), QDate(2016, 4, 5));
    QCOMPARE(p->DBLookupComboBox2->toolTip(), "Escola Viva");
}

void TestMainWindow::halfTypedPhoneIsInvalidInput()
{
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    p->DBEdit7->setFocus();
    // Home puts the cursor at the mask's start; "113" then fills "(11) 3" and leaves the rest
    // blank.
    QTest::keyClick(p->DBEdit7, Qt::Key_Home);
    QTest::keyClicks(p->DBEdit7, "113");
    QCOMPARE(p->DBEdit7->displayText(), "(11) 3   -    ");
    p->DBEdit8->setFocus();
    QCOMPARE(prompter().shown, QStringList{"Invalid input. Press ESC to cancel changes."});
    // The focus goes back to the half-typed box, possibly after the event loop runs, hence QTRY.
    QTRY_VERIFY(p->DBEdit7->hasFocus());
    // Escape drops the half-typed number, so leaving the box again raises no second message.
    QTest::keyClick(p->DBEdit7, Qt::Key_Escape);
    p->DBEdit8->setFocus();
    QCOMPARE(prompter().shown.size(), 1);
}

void TestMainWindow::saveButtonChecksTheBoxBeingTyped()
{
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    p->DBEdit7->setFocus();
    QTest::keyClick(p->DBEdit7, Qt::Key_Home);
    QTest::keyClicks(p->DBEdit7, "113");
    w.DataSetPost1->trigger(); // a tool button: the box keeps the focus
    QCOMPARE(prompter().shown, QStringList{"Invalid input. Press ESC to cancel changes."});
    QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Edit);
    // The failed save wrote nothing: no patient has a phone yet.
    QCOMPARE(scalar("select count(*) from PACIENTE where FONE is not null"), 0);
    QTest::keyClicks(p->DBEdit7, "4567890");
    w.DataSetPost1->trigger();
    QCOMPARE(prompter().shown.size(), 1);
    // Once the number is complete the save goes through, and the column holds the ten digits
    // without the mask's brackets, space and dash.
    QCOMPARE(direct.select("select FONE from PACIENTE where ID = 315").rows[0][0].toString(), "1134567890");
}

void TestMainWindow::numberBoxReadsBareWhileFocused()
{
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    p->DBEdit2->setFocus();
    // Unfocused, the number box shows the decorated text; focused, the bare ID.
    QCOMPARE(p->DBEdit1->text(), "315/99");
    p->DBEdit1->setFocus();
    QCOMPARE(p->DBEdit1->text(), "315");
    // The page's timer handler is called directly instead of waiting for its timer.
    w.registrationPage()->Timer1Timer();
    QCOMPARE(dm->qryPacienteID->tag(), 1);
    p->DBEdit2->setFocus();
    QCOMPARE(p->DBEdit1->text(), "315/99");
}

void TestMainWindow::dateToolTips()
{
    // The dates are written before the window opens so the page reads them, and the clock is
    // pinned to 2008-08-01 10:00.
    direct.execute("UPDATE PACIENTE SET NASCIMENTO = '2000-03-10', CADASTRO = '2006-05-20' WHERE ID = 315");
    dm->setClock([] { return QDateTime(QDate(2008, 8, 1), QTime(10, 0)); });
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    // Only DBEdit3 gets the tool-tip event, yet all three boxes are checked: one event refreshes
    // every date hint.
    showToolTip(p->DBEdit3);
    // 2000-03-10 to 2008-08-01 is 8 years, 4 months and 22 days; from birth to registration on
    // 2006-05-20 is 6 years and 2 months, and from registration to the clock 2 years and 2 months.
    QCOMPARE(p->DBEdit3->toolTip(), "Current Age: 8 years and 4 months");
    QCOMPARE(p->DBEdit4->toolTip(),
             "Register Age: 6 years and 2 months\nRegistration Time: 2 years and 2 months");
    // No exit date, no exit hint.
    QCOMPARE(p->DBEdit5->toolTip(), "");
    dm->qryPaciente.fieldByName("SAIDA")->setValue(QDate(2008, 1, 1));
    showToolTip(p->DBEdit3);
    // From the exit on 2008-01-01 to the clock is 7 months; the patient was then 7 years, 9 months
    // and 22 days old.
    QCOMPARE(p->DBEdit5->toolTip(), "Exit time: 0 years and 7 months\nwith 7 years and 9 months");
    // The exit date was never saved; cancel drops it, and while disconnected the hints keep their
    // last text.
    dm->qryPaciente.cancel();
    dm->Disconnect(); // nothing changes while disconnected
    showToolTip(p->DBEdit3);
    QCOMPARE(p->DBEdit5->toolTip(), "Exit time: 0 years and 7 months\nwith 7 years and 9 months");
}

void TestMainWindow::mailLink()
{
    direct.execute("UPDATE PACIENTE SET EMAIL = 'ana@exemplo.com.br' WHERE ID = 315");
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    // A double-click on the address asks the opener for a mailto URL, which init's opener records.
    QTest::mouseDClick(p->dbEmail, Qt::LeftButton);
    QCOMPARE(m_opened, QList<QUrl>{QUrl("mailto:ana@exemplo.com.br")});
    QCOMPARE(p->dbEmail->palette().color(QPalette::Text), linkColour(true));
    // The next patient, Bruno, has no address: the text takes the non-link colour and a
    // double-click opens nothing.
    dm->qryPaciente.next();
    QCOMPARE(p->dbEmail->palette().color(QPalette::Text), linkColour(false));
    QTest::mouseDClick(p->dbEmail, Qt::LeftButton); // no address: nothing happens
    QCOMPARE(m_opened.size(), 1);
}

void TestMainWindow::search_data()
{
    // Rows in name order: Ana (315), Bruno (2), Bruno (3), Carla (4).
    QTest::addColumn<int>("startAt");
    QTest::addColumn<QString>("typed");   // typed over the preselected name; null: left as it is
    QTest::addColumn<int>("chosenIndex"); // an entry chosen in the list; -1: none
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<int>("foundId");
    QTest::addColumn<QStringList>("messages");
    // Ana, 315, is preselected in most rows because the search starts there. A typed number goes
    // to that ID; a name to the first patient of that name in name order, so "Bruno" finds 2.
    QTest::newRow("a number") << 315 << "4" << -1 << "Ana" << 4 << QStringList{};
    QTest::newRow("an unknown number") << 315 << "99" << -1 << "Ana" << 315 << QStringList{"Not found"};
    QTest::newRow("a name") << 315 << "Carla" << -1 << "Ana" << 4 << QStringList{};
    QTest::newRow("a name shared: the first") << 315 << "Bruno" << -1 << "Ana" << 2 << QStringList{};
    // Index 2 of the list is the second Bruno, ID 3.
    QTest::newRow("the second of two alike") << 315 << QString() << 2 << "Ana" << 3 << QStringList{};
    // Starting on patient 3 preselects "Bruno"; OK keeps 3 instead of jumping to the first Bruno,
    // 2.
    QTest::newRow("OK on the preselected keeps the patient")
        << 3 << QString() << -1 << "Bruno" << 3 << QStringList{};
    QTest::newRow("no such name") << 315 << "Zeca" << -1 << "Ana" << 315 << QStringList{"Not found"};
}

void TestMainWindow::search()
{
    QFETCH(int, startAt);
    QFETCH(QString, typed);
    QFETCH(int, chosenIndex);
    QFETCH(QString, preselected);
    QFETCH(int, foundId);
    QFETCH(QStringList, messages);
    TfrmTarn& w = window();
    // The current patient is set first, since its name is what the dialog preselects.
    dm->qryPaciente.locate("ID", startAt);
    QString prompt;
    QString preselectedText;
    // Runs while the search dialog is up; it records the prompt and preselected text, then types,
    // chooses or leaves them as the row says and presses OK.
    whenDialogOpens([&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmLocalizar*>(d);
        QVERIFY(dialog);
        prompt = dialog->Prompt();
        preselectedText = dialog->Text();
        if (!typed.isNull()) {
            dialog->Edit1->clear();
            QTest::keyClicks(dialog->Edit1, typed);
        }
        if (chosenIndex >= 0)
            dialog->SelectIndex(chosenIndex);
        dialog->accept();
    });
    // The page's search handler is called directly, as a click on its button would.
    w.registrationPage()->btnLocalizarClick();
    QCOMPARE(prompt, "Name or ID:");
    QCOMPARE(preselectedText, preselected);
    QCOMPARE(dm->qryPacienteID->asInteger(), foundId);
    QCOMPARE(prompter().shown, messages);
}

void TestMainWindow::failedDetailSaveKeepsTheScreenOnItsPatient()
{
    TfrmTarn& w = window();
    dm->qryReavaliacao.append(); // a reassessment needs its notes: it cannot be saved
    dm->qryReavaliacao.fieldByName("DATA")->setValue(QDate(2026, 3, 1));
    // Moving to the next patient must first save the reassessment; that fails, so the move is
    // refused.
    w.DataSetNext1->trigger();
    QCOMPARE(prompter().errors.size(), 1);
    QCOMPARE(dm->qryPacienteID->asInteger(), 315);
    // The reassessment stays tied to patient 315 and in Insert, so the typed row is not lost.
    QCOMPARE(dm->qryReavaliacao.param("PACIENTE").toInt(), 315);
    QCOMPARE(dm->qryReavaliacao.state(), ds::DataSet::State::Insert);
    QVERIFY(w.isVisible());
}

void TestMainWindow::databaseErrorInAMenuSlotIsShownOnce()
{
    // Patient 315 uses school 7, so the database refuses to delete it.
    direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (7, 'Escola Viva')");
    direct.execute("UPDATE PACIENTE SET ESCOLA = 7 WHERE ID = 315");
    TfrmTarn& w = window();
    whenDialogOpens([&](QDialog* d) {
        // The table editor's own Delete action, found by its object name.
        auto* remove = d->findChild<QAction*>("DataSetDelete1");
        QVERIFY(remove);
        remove->trigger(); // the school is in use: the server refuses
        d->close();
    });
    auto* tables = w.findChild<QMenu*>("popTabelas");
    QVERIFY(tables);
    tables->actions().at(4)->trigger(); // "School"
    // One error, in words, with the server's text kept apart in the details.
    QCOMPARE(prompter().errors,
             QStringList{"\"Escola Viva\" is still used by other records: change those first."});
    QVERIFY2(prompter().details.value(0).contains("FOREIGN KEY"), qPrintable(prompter().details.value(0)));
    QCOMPARE(scalar("select count(*) from ESCOLA"), 1);
    // The window goes on: the next action works.
    w.DataSetNext1->trigger();
    // After the error the window still works: Next goes from Ana to Bruno, ID 2.
    QCOMPARE(dm->qryPacienteID->asInteger(), 2);
}

void TestMainWindow::declinedPasswordLeavesAClearNotConnectedState()
{
    PasswordOutOfEnvironment environment;
    // An empty in-memory store and an asker that returns no answer make the login a Cancel.
    dm->loginSettings().setSecretStore(std::make_unique<MemoryStore>());
    std::optional<LoginSettings::Answer> answer; // Cancel
    dm->loginSettings().setAskPassword([&](const LoginSettings::Question&) { return answer; });
    TfrmTarn& w = window();
    QVERIFY(!dm->Connected());
    // Cancelling the password is not a failure: no message, only the not-connected bar.
    QVERIFY(prompter().shown.isEmpty()); // nothing was tried, nothing to report
    auto* bar = w.findChild<QWidget*>("notConnectedBar");
    QVERIFY(bar && bar->isVisible());
    // The next ask answers with the real password; the second member is false.
    answer = LoginSettings::Answer{environment.password(), false};
    QTest::mouseClick(w.findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    QVERIFY(dm->Connected());
    QVERIFY(!bar->isVisible());
    QCOMPARE(dm->qryPacienteNOME->asString(), "Ana");
    QVERIFY(w.DataSetNext1->isEnabled());
}

void TestMainWindow::lostConnectionIsToldOnceAndTheTypedRowSavesAfterIt()
{
    TcpRelay relay;
    // The database is reached through a local relay whose link the test can cut and restore.
    dm->setDatabaseHost(QStringLiteral("127.0.0.1/%1").arg(relay.port()));
    TfrmTarn& w = window();
    // Short retry interval, so several reconnect attempts fall inside the 100 ms wait.
    w.tmrReconnect.setInterval(20);
    auto* bar = w.findChild<QWidget*>("notConnectedBar");
    // The patient is in Edit with a typed name before the link is cut.
    dm->qryPacienteNOME->setValue("Ana Maria");

    relay.cut();
    w.DataSetPost1->trigger();
    // Two saves after the cut must still give a single error.
    w.DataSetPost1->trigger();
    // Lets queued handling of the lost connection run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(prompter().errors, QStringList{TfrmTarn::kConnectionLostText});
    QVERIFY(bar->isVisible());
    QCOMPARE(w.findChild<QLabel*>("lblNotConnected")->text(),
             "Connection lost: reconnecting when the server answers");
    QTest::qWait(100); // the retries meet no server, and say nothing more
    QVERIFY(bar->isVisible());
    QCOMPARE(prompter().errors.size(), 1);
    // The typed row is kept, still being edited, throughout the outage.
    QVERIFY(dm->qryPaciente.isEditing());

    relay.restore();
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(w.statusBar()->currentMessage(), TfrmTarn::kReconnectedText);
    // After reconnecting the edit is intact, and the next save stores it without a new error.
    QCOMPARE(dm->qryPacienteNOME->asString(), "Ana Maria");
    w.DataSetPost1->trigger();
    QVERIFY(!dm->qryPaciente.isEditing());
    QCOMPARE(scalar("select count(*) from PACIENTE where ID = 315 and NOME = 'Ana Maria'"), 1);
    QCOMPARE(prompter().errors.size(), 1);
    // Destroyed here, before the local relay goes at the end of the function, since the window's
    // connection runs through it.
    m_window.reset();
}

void TestMainWindow::helpContextsFollowTheParents()
{
    TfrmTarn& w = window();
    QCOMPARE(helpContextOf(&w), 10);
    // A box with no context of its own takes its page's: page 0's 250.
    QCOMPARE(helpContextOf(w.registrationPage()->DBEdit2), 250);
    for (int i = 0; i < TfrmTarn::kTabCount; ++i)
        QCOMPARE(ownHelpContext(w.page(i)), 250 + 10 * i);
    QCOMPARE(helpContextOf(w.findChild<QToolBar*>("ToolBar2")), 120);
    QCOMPARE(helpContextOf(w.findChild<QStackedWidget*>("pageList")), 110);
}

void TestMainWindow::captionOpensTheTableEditor()
{
    TfrmTarn& w = window();
    TPageCadastro* p = w.registrationPage();
    QString title;
    whenDialogOpens([&](QDialog* d) {
        title = d->windowTitle();
        d->close();
    });
    // A caption counts as used only once clicked; clicking opens the table editor for that lookup.
    QVERIFY(!p->lblCarater->isUsed());
    QTest::mouseClick(p->lblCarater, Qt::LeftButton);
    QCOMPARE(title, "Character");
    QVERIFY(p->lblCarater->isUsed());
    QVERIFY(!p->lblEscola->isUsed());
}

void TestMainWindow::closeSavesWhatItCanAndAsksAboutTheRest_data()
{
    // The answer given to the single question on closing.
    QTest::addColumn<bool>("discard");
    QTest::newRow("go back to the record") << false;
    QTest::newRow("discard it and close") << true;
}

void TestMainWindow::closeSavesWhatItCanAndAsksAboutTheRest()
{
    QFETCH(bool, discard);
    TfrmTarn& w = window();
    // The mother's row can be saved; the new patient cannot, since it lacks a birth date.
    dm->qryMae.fieldByName("NOME")->setValue("Maria"); // can be saved
    dm->qryPaciente.append();
    dm->qryPacienteNOME->setValue("Sem data"); // cannot: no birth date
    prompter().answers = {discard};
    // close() returns whether the window closed, which follows the answer.
    QCOMPARE(w.close(), discard);
    QCOMPARE(prompter().shown.size(), 1);
    QVERIFY(prompter().shown[0].contains("Field 'NASCIMENTO' must have a value"));
    // The mother was saved before the question, whatever the answer.
    QCOMPARE(scalar("select count(*) from PAIS"), 1);
    if (discard) {
        // Discarding closes the connection and leaves the four patients; going back keeps the
        // window with the typed new row still in Insert.
        QVERIFY(!dm->Connected());
        QCOMPARE(scalar("select count(*) from PACIENTE"), 4);
    } else {
        QVERIFY(w.isVisible());
        QCOMPARE(dm->qryPaciente.state(), ds::DataSet::State::Insert);
        QCOMPARE(dm->qryPacienteNOME->asString(), "Sem data");
    }
}

// Creates the application object and runs every test slot.
QTEST_MAIN(TestMainWindow)
#include "tst_main_tarn.moc"
