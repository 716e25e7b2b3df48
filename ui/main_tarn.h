#pragma once

#include "data/dmodule.h"
#include "lib/dbwidgets/datasetaction.h"
#include "ui/page.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <functional>

class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class TAccountCommands;
class TBackupCommands;
class THistoryCommands;
class THelpRouter;
class TPageCadastro;

// The main window: a control bar with the drop-down menus and Exit, seven stacked pages chosen by the
// tab set at the bottom, and one navigator whose actions always act on the data of the page in front.
// The pages know the window only as their PageHost.
class TfrmTarn : public QMainWindow, public NotesRefresh, public PageHost
{
    Q_OBJECT

public:
    static constexpr int kTabCount = 7;

    // Opens the patients (a failed connection is shown and start-up goes on), then registers for the
    // data module's patient-change notification.
    explicit TfrmTarn(Tdm& dm, QWidget* parent = nullptr);
    ~TfrmTarn() override;

    // What the pages may ask of the window.
    Tdm& dm() override { return m_dm; }
    void BindNavigator(ds::DataSource* source) override;
    void BindGridMenu(ds::DataSource* source) override;
    QMenu* gridMenu() override { return popupGrid; }
    // Opens the lookup table editor on one of the data module's lookup datasets.
    void OpenTableEditor(const QString& title, ds::DataSet& table) override;
    QTimer& tick() override { return Timer1; }
    // The deferred notes load: the memo of the page in front is loaded a second after the last move.
    void requestNotesRefresh() override { tmrObs.start(); }
    void cancelNotesRefresh() override { tmrObs.stop(); }
    QAction* reportEntry(PatientReport report) override;

    ds::DataSource* navigatorSource() const;
    ds::DataSource* gridMenuSource() const;
    // The About box; the start-up and the Help menu show it.
    std::function<void()> showAbout;
    // The Backup sub-menu of Tools and the help behind the Help menu and F1.
    TBackupCommands& backupCommands() const { return *m_backup; }
    TAccountCommands& accountCommands() const { return *m_accounts; }
    THistoryCommands& historyCommands() const { return *m_history; }
    THelpRouter& helpRouter() const { return *m_help; }

    int currentTab() const;
    void selectTab(int index);
    TPage* page(int index) const;
    TPageCadastro* registrationPage() const;

    // The start: the About box once, modally, then the window shows.
    void ShowAfterAbout();
    // At the start, after the login: offers to put back the rows an unattended close kept.
    void OfferRecovery();
    // The close when nobody can be asked (a termination signal, the end of the desktop session): saves
    // what can be saved, keeps the rest in the recovery file, then closes the window and says so. Runs
    // once; with a question open, the question is closed first and the rest follows from the event loop.
    void CloseUnattended();
    // How long the server may leave a request unanswered before the window shows that it waits for it.
    void setServerPatience(std::chrono::milliseconds patience);

signals:
    void closedUnattended();

public:
    QTimer tmrObs;
    QTimer Timer1;
    // While the link to the database is lost: tries to attach again at every tick.
    QTimer tmrReconnect;
    static const QString kConnectionLostText;
    static const QString kReconnectedText;

    dbw::DataSetAction* DataSetFirst1;
    dbw::DataSetAction* DataSetPrior1;
    dbw::DataSetAction* DataSetNext1;
    dbw::DataSetAction* DataSetLast1;
    dbw::DataSetAction* DataSetInsert1;
    dbw::DataSetAction* DataSetDelete1;
    dbw::DataSetAction* DataSetPost1;
    dbw::DataSetAction* DataSetCancel1;
    dbw::DataSetAction* DataSetInsert2;
    dbw::DataSetAction* DataSetDelete2;
    dbw::DataSetAction* DataSetPost2;
    dbw::DataSetAction* DataSetCancel2;
    QAction* FileExit1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_unattended = false;
    void FinishUnattendedClose();
    void waitForServer(fb::SlowCall& call);
    void FormCreate();
    // Recomputes the date tool-tips of the page in front (a tool-tip is about to show).
    void ApplicationEvents1Hint();
    void TabSet1Change(int index);
    // Save and Cancel act on every record of the page in front.
    void bindPageRecords();
    void tmrObsTimer();
    void OnPacienteChange();
    // Without a connection the window says so and offers to connect again.
    void showConnectionState();
    void connectAgain();
    // Logs in (asking until the server takes a login or the user gives up), then reads the patients.
    void openPatientsAfterLogin();
    void applyAccount();
    // Settles the rows being edited before the user leaves (`leaving`: "close Ludora"); false when one
    // is kept.
    bool settleBeforeLeaving(const QString& leaving);
    // A lost link: said once, shown in the bar, retried in the background until it comes back.
    void connectionLost();
    void tellConnectionLost();
    void tmrReconnectTimer();
    void connectionRestored();

    void buildControlBar();
    void buildPages();
    void buildNavigator();
    void buildGridMenu();
    QWidget* buildNotConnectedBar();
    void fillTablesMenu();
    QToolButton* addMenuButton(const QString& caption, QMenu* menu, const QIcon& icon);

    QToolBar* ToolBar1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QTabBar* TabSet1 = nullptr;
    QWidget* notConnectedBar = nullptr;
    QLabel* lblNotConnected = nullptr;
    bool m_lostTold = false;
    QStackedWidget* pageList = nullptr;
    QMenu* popTabelas = nullptr;
    QMenu* popRelat = nullptr;
    QMenu* popTools = nullptr;
    QMenu* popHelp = nullptr;
    QMenu* popupGrid = nullptr;
    QLabel* lblBackup = nullptr; // the status line: the last verified backup
    TBackupCommands* m_backup = nullptr;
    TAccountCommands* m_accounts = nullptr;
    THistoryCommands* m_history = nullptr;
    QLabel* lblAccount = nullptr; // the status line: who is logged in
    THelpRouter* m_help = nullptr;
    Tdm& m_dm;
    QList<TPage*> m_pages;
    QList<dbw::DataSetAction*> m_navigator;
    QList<dbw::DataSetAction*> m_gridActions;
    QHash<PatientReport, QAction*> m_reportEntries; // the Reports menu's entries, once it has them
};
