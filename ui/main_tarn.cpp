/*
 * The main window of the program. Construction builds four things: a bar of menu buttons, a stack
 * of pages switched by a tab bar along the bottom, a record navigator that the page in front
 * binds, and a grid menu. FormCreate then logs in, opens the patients, shows the first tab and
 * wires the data module's connection signals. A lost link shows a bar, queues one message and
 * retries every five seconds until the link is back. Closing settles typed rows unless the close
 * is unattended; that close answers open dialogs, keeps unsaved rows in a recovery file, and
 * OfferRecovery brings them back at a later start.
 */
#include "ui/main_tarn.h"

#include "accounts/accountcommands.h"
#include "history/ui/historycommands.h"
#include "lib/dataset/dberror.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "maintenance/backupcommands.h"
#include "ui/compacttabs.h"
#include "ui/helpcontext.h"
#include "ui/helprouter.h"
#include "ui/icons.h"
#include "ui/navigatorkeys.h"
#include "ui/pagecadastro.h"
#include "ui/pageconsultas.h"
#include "ui/pagefamilia.h"
#include "ui/pagefollowup.h"
#include "ui/pagehistorico.h"
#include "ui/reportsmenu.h"
#include "ui/serverwait.h"
#include "ui/tabelas.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using PageFactory = TPage* (*)(PageHost& host, int helpContext, QWidget* parent);

// One instance per page class, so that kTabs can hold plain function pointers of the single
// PageFactory type; each call builds a fresh page under the given parent.
template <class Page> TPage* makePage(PageHost& host, int helpContext, QWidget* parent)
{
    return new Page(host, helpContext, parent);
}

// One row per tab. The caption goes on the tab bar, page becomes the page's object name, and make
// builds the page. The row's position in kTabs is at once its tab index, its index in the page
// stack and its place in the help-context numbering.
struct TabInfo
{
    const char* caption;
    const char* page;
    PageFactory make;
};

// The pages in tab order; each page's help context is 250 + 10 × its index.
const TabInfo kTabs[TfrmTarn::kTabCount] = {
    {"Registration", "pageCadastro", makePage<TPageCadastro>},
    {"Family", "pageFamilia", makePage<TPageFamilia>},
    {"Sessions", "pageConsultas", makePage<TPageConsultas>},
    {"Revaluations", "pageReavaliacoes", makePage<TPageReavaliacoes>},
    {"Recommendations", "pageIndicacoes", makePage<TPageIndicacoes>},
    {"Guidelines", "pageOrientacoes", makePage<TPageOrientacoes>},
    {"Case History", "pageHistorico", makePage<TPageHistorico>},
};

// Help contexts of the window, its central area and the navigator bar. Page contexts start at
// kFirstPageHelp, so "Sessions" at index 2 gets 250 + 20 = 270.
constexpr int kWindowHelp = 10;
constexpr int kWorkAreaHelp = 110;
constexpr int kNavigatorHelp = 120;
constexpr int kFirstPageHelp = 250;

} // namespace

// Shown by tellConnectionLost, once for each loss of the link.
const QString TfrmTarn::kConnectionLostText = QStringLiteral(
    "The connection to the database was lost. Your typed changes are kept; Ludora reconnects when the "
    "server answers.");
// Put in the status bar without a timeout, so it stays until another message replaces it.
const QString TfrmTarn::kReconnectedText =
    QStringLiteral("Connected to the database again: your typed changes can be saved now.");

TfrmTarn::TfrmTarn(Tdm& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmTarn"));
    setHelpContext(this, kWindowHelp);
    setWindowTitle(QStringLiteral("Ludora"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // tmrObs is started by each tab change. It reloads the notes of the visible page one second
    // later and then stops itself.
    tmrObs.setInterval(1000);
    Timer1.setInterval(1000);
    connect(&tmrObs, &QTimer::timeout, this, &TfrmTarn::tmrObsTimer);
    // Runs only while the link is lost: connectionLost starts it, and connectionRestored or the
    // timer's own tick stops it.
    tmrReconnect.setInterval(5000);
    connect(&tmrReconnect, &QTimer::timeout, this, &TfrmTarn::tmrReconnectTimer);

    // The order matters. buildControlBar creates m_history, m_backup and m_accounts, which
    // buildPages and buildGridMenu use, and the layout below needs pageList, ToolBar2 and TabSet1
    // from these builders.
    buildControlBar();
    buildPages();
    buildNavigator();
    buildGridMenu();

    auto* central = new QWidget(this);
    setHelpContext(central, kWorkAreaHelp);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // From top to bottom: the pages take all spare height (stretch 1), then the not-connected bar,
    // the navigator, and the tab bar at the very bottom.
    layout->addWidget(pageList, 1);
    layout->addWidget(buildNotConnectedBar());
    layout->addWidget(ToolBar2);
    layout->addWidget(TabSet1);
    setCentralWidget(central);
    lblAccount = new QLabel(this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    statusBar()->addWidget(lblAccount);
    // The backup status sits at the right as a permanent widget; statusChanged keeps its text
    // current.
    lblBackup = new QLabel(m_backup->statusText(), this);
    lblBackup->setObjectName(QStringLiteral("lblBackup"));
    statusBar()->addPermanentWidget(lblBackup);
    connect(m_backup, &TBackupCommands::statusChanged, lblBackup, &QLabel::setText);
    // Queued, so CloseUnattended runs from the event loop after the backup has finished emitting,
    // not inside its signal.
    connect(m_backup, &TBackupCommands::idle, this, &TfrmTarn::CloseUnattended, Qt::QueuedConnection);
    // The line's whole width for what was deleted and how to bring it back; the backup's date after.
    connect(m_history, &THistoryCommands::deleted, this, [this](const QString& text) {
        lblBackup->hide();
        statusBar()->showMessage(text);
    });
    // An empty text means the temporary message was cleared or timed out, so the backup label
    // comes back. The deletion notice above is what hides it.
    connect(statusBar(), &QStatusBar::messageChanged, lblBackup, [this](const QString& text) {
        if (text.isEmpty())
            lblBackup->show();
    });
    // The data sets handed to the history commands to watch for deletes. Their deletion notices
    // arrive through the deleted signal connected above.
    m_history->watchDeletes({&m_dm.qryPaciente, &m_dm.qryPai, &m_dm.qryMae, &m_dm.qryIrmao, &m_dm.qryConsulta,
                             &m_dm.qryBrinquedoNaConsulta, &m_dm.qryReavaliacao, &m_dm.qryIndicacao,
                             &m_dm.qryOrientacao, &m_dm.qryHistorico});

    // The pages plus the navigator come to at least 352 high. With a navigator 40 high, for
    // example, the page stack gets at least 312.
    pageList->setMinimumSize(458, 352 - ToolBar2->sizeHint().height());
    // 458 × 432 inside, at least 459 high with its frame, centred; larger where the pages need it.
    placeAtFirstShow(this, QSize(458, 432), 459);
    // Filters for the whole application, so that eventFilter sees tool-tips and key presses of
    // every object before they arrive. The destructor removes it first thing.
    qApp->installEventFilter(this);
    m_dm.setNotesRefresh(this);
    // Calls the data module judges slow against this patience are handed to waitForServer.
    setServerPatience(fb::kDefaultPatience);
    // Runs last, once every control it touches exists.
    FormCreate();
}

TfrmTarn::~TfrmTarn()
{
    // Callbacks that call into this window are cut first, so nothing reaches it while it is half
    // destroyed.
    qApp->removeEventFilter(this);
    dbw::setQuietErrors(nullptr);
    // The pages reach back into the window while their controls go: let them go while it is whole.
    m_pages.clear();
    // Deletes the pages and bars explicitly while the window's own members are still alive.
    delete takeCentralWidget();
    // The data module is held by reference and keeps these callbacks, so they are cleared before
    // the window goes.
    m_dm.setNotesRefresh(nullptr);
    m_dm.setSlowCallHandler(nullptr);
    m_dm.OnPacienteChange = nullptr;
}

void TfrmTarn::FormCreate()
{
    openPatientsAfterLogin();
    // At start both the tab bar and the stack are at index 0, so selectTab(0) usually returns
    // without running TabSet1Change; bindPageRecords is therefore called directly. If the account
    // disables tab 0, selectTab moves to the next tab and TabSet1Change does run.
    selectTab(0);
    bindPageRecords();
    // From here on, every change of patient is passed to all the pages.
    m_dm.OnPacienteChange = [this] { OnPacienteChange(); };
    connect(&m_dm, &Tdm::connectionChanged, this, &TfrmTarn::showConnectionState);
    connect(&m_dm, &Tdm::connectionLost, this, &TfrmTarn::connectionLost);
    connect(&m_dm, &Tdm::connectionRestored, this, &TfrmTarn::connectionRestored);
    // While the link is lost the user has been told once; the failures it causes are not repeated.
    dbw::setQuietErrors(
        [this](const std::exception& error) { return m_dm.ConnectionLost() && ds::isConnectionLost(error); });
    showConnectionState();
    Timer1.start();
}

// Built hidden; showConnectionState shows it whenever the data module is not connected, and the
// Connect button runs connectAgain.
QWidget* TfrmTarn::buildNotConnectedBar()
{
    notConnectedBar = new QWidget(this);
    notConnectedBar->setObjectName(QStringLiteral("notConnectedBar"));
    auto* layout = new QHBoxLayout(notConnectedBar);
    layout->setContentsMargins(6, 2, 6, 2);
    auto* text = lblNotConnected = new QLabel(QStringLiteral("Not connected"), notConnectedBar);
    text->setObjectName(QStringLiteral("lblNotConnected"));
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    auto* button = new QPushButton(QStringLiteral("&Connect"), notConnectedBar);
    button->setObjectName(QStringLiteral("btnConnect"));
    connect(button, &QPushButton::clicked, this, &TfrmTarn::connectAgain);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(button);
    notConnectedBar->hide();
    return notConnectedBar;
}

void TfrmTarn::showConnectionState()
{
    // Two texts: one while a lost link is awaited, and "Not connected" for any other state that is
    // not connected, such as a login that was refused.
    lblNotConnected->setText(m_dm.ConnectionLost()
                                 ? QStringLiteral("Connection lost: reconnecting when the server answers")
                                 : QStringLiteral("Not connected"));
    // The bar also shows during a lost link, because ConnectionLost implies not Connected here.
    notConnectedBar->setVisible(!m_dm.Connected());
}

void TfrmTarn::connectAgain()
{
    // Without a lost link the button makes a fresh login. With one, Resume tries to attach again,
    // and a failure shows a status message for 3 seconds.
    if (!m_dm.ConnectionLost())
        openPatientsAfterLogin();
    else if (!m_dm.Resume())
        statusBar()->showMessage(QStringLiteral("The database server does not answer yet."), 3000);
    showConnectionState();
}

void TfrmTarn::openPatientsAfterLogin()
{
    // applyAccount follows whatever the login did, so the menus and tabs match the account even
    // when LogIn returns false.
    dbw::guarded(this, [this] {
        if (m_dm.LogIn())
            m_dm.qryPaciente.open();
    });
    applyAccount();
}

// The window mirrors what the account may do; the server is the guard.
void TfrmTarn::applyAccount()
{
    // Tabs that the mirroring disables are the ones selectTab passes over.
    m_accounts->mirror(*TabSet1, {&m_dm.qryPaciente, &m_dm.qryPai, &m_dm.qryConsulta, &m_dm.qryReavaliacao,
                                  &m_dm.qryIndicacao, &m_dm.qryOrientacao, &m_dm.qryHistorico});
    MirrorReportsMenu(*m_accounts, m_dm, m_reportEntries);
    // Connected() is asked first, so session() is consulted only while connected. When not
    // connected, every administrator action is disabled.
    const bool administrator = m_dm.Connected() && m_dm.session().administrator();
    for (QAction* a : {m_accounts->Accounts1, m_backup->Salvar1, m_backup->Restaurar1, m_backup->Passphrase1,
                       m_backup->BackupFolder1})
        a->setEnabled(administrator);
    lblAccount->setText(m_accounts->statusText());
}

void TfrmTarn::connectionLost()
{
    // Called while the failing operation unwinds: the message waits until it is over.
    m_lostTold = false;
    showConnectionState();
    tmrReconnect.start();
    QMetaObject::invokeMethod(this, &TfrmTarn::tellConnectionLost, Qt::QueuedConnection);
}

void TfrmTarn::tellConnectionLost()
{
    // std::exchange returns the old flag and leaves it true, so only the first queued call shows
    // the message.
    if (std::exchange(m_lostTold, true))
        return;
    prompts::error(this, kConnectionLostText);
}

void TfrmTarn::tmrReconnectTimer()
{
    // The link came back some other way, such as the Connect button, so the retries stop.
    if (!m_dm.ConnectionLost()) {
        tmrReconnect.stop();
        return;
    }
    // Each attempt waits for the server on the connection's own thread while the window stays in use; a
    // later tick takes its outcome.
    m_dm.ConnectAhead();
    // Resume is tried only once no background attempt is still running; while one runs, this tick
    // does nothing more.
    if (!m_dm.ConnectingAhead() && !m_dm.Resume())
        statusBar()->showMessage(QStringLiteral("The database server does not answer yet."), 3000);
}

void TfrmTarn::setServerPatience(std::chrono::milliseconds patience)
{
    m_dm.setSlowCallHandler([this](fb::SlowCall& call) { waitForServer(call); }, patience);
}

void TfrmTarn::waitForServer(fb::SlowCall& call)
{
    // Ends the wait at once, so a slow call during an unattended close does not hold it up.
    if (m_unattended)
        return; // nobody to wait for: given up at once
    // The window's own timers would ask the server again meanwhile.
    const QSignalBlocker tick(Timer1), notes(tmrObs), retry(tmrReconnect);
    // The blockers last until this returns. Timer ticks during the wait are dropped, not delivered
    // later, and the timers keep their schedule.
    TServerWait::waitFor(call, this);
}

void TfrmTarn::connectionRestored()
{
    // Stopping the retries and hiding the bar come before the message, which stays until another
    // replaces it.
    tmrReconnect.stop();
    showConnectionState();
    statusBar()->showMessage(kReconnectedText);
}

// ---- building ---------------------------------------------------------------------------------------

QToolButton* TfrmTarn::addMenuButton(const QString& caption, QMenu* menu, const QIcon& icon)
{
    // Parented to ToolBar1, so this must run after buildControlBar has created the bar.
    auto* button = new QToolButton(ToolBar1);
    button->setText(caption);
    // Every icon at the bar's size, so that the captions stand on one line.
    const QSize size = ToolBar1->iconSize();
    // QIcon::pixmap can return a smaller pixmap than asked for, never a larger one. scaled brings
    // it up to the bar's size, so a 16×16-only icon on a 32×32 bar is drawn at 32×32.
    button->setIcon(icon.pixmap(size).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The menu opens from the arrow and from the button itself: a click, Space while it has the focus,
    // or a screen reader's press.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setMenu(menu);
    // Reached by Tab but not focused by a mouse click, so clicking a menu button leaves the focus
    // where it was.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QToolButton::clicked, button, &QToolButton::showMenu);
    button->setAccessibleName(caption);
    ToolBar1->addWidget(button);
    return button;
}

void TfrmTarn::buildControlBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    // A fixed height keeps the bar from growing with the captions under the icons.
    ToolBar1->setFixedHeight(47);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    popTabelas = new QMenu(this);
    popTabelas->setObjectName(QStringLiteral("popTabelas"));
    popRelat = new QMenu(this);
    popRelat->setObjectName(QStringLiteral("popRelat"));
    popTools = new QMenu(this);
    popTools->setObjectName(QStringLiteral("popTools"));
    popHelp = new QMenu(this);
    popHelp->setObjectName(QStringLiteral("popHelp"));
    fillTablesMenu();
    FillReportsMenu(*popRelat, m_dm, this, m_reportEntries);
    // Created here because the constructor later reads its status text and connects its signals to
    // lblBackup.
    m_backup = new TBackupCommands(m_dm, this);
    QMenu* backupMenu = popTools->addMenu(QStringLiteral("Backup"));
    backupMenu->setObjectName(QStringLiteral("Backup1"));
    backupMenu->addAction(m_backup->Salvar1);
    backupMenu->addAction(m_backup->Restaurar1);
    backupMenu->addSeparator();
    backupMenu->addActions({m_backup->Passphrase1, m_backup->BackupFolder1});
    m_accounts = new TAccountCommands(m_dm, this);
    // Logging out asks about typed rows the same way closing does, with "log out" in the question.
    m_accounts->settlePending = [this] { return settleBeforeLeaving(QStringLiteral("log out")); };
    connect(m_accounts, &TAccountCommands::accountChanged, this, [this] {
        // After an account change, the patient list is reopened if the connection is up and the
        // list is closed; then menus and tabs are mirrored again.
        if (m_dm.Connected() && !m_dm.qryPaciente.isActive())
            dbw::guarded(this, [this] { m_dm.qryPaciente.open(); });
        applyAccount();
    });
    m_history = new THistoryCommands(m_dm, this);
    popTabelas->addSeparator();
    // The source is read when the action is triggered, so it follows whichever page last bound the
    // navigator. It yields null when none is bound.
    popTabelas->addAction(m_history->historyAction(
        [this] { return navigatorSource() ? navigatorSource()->dataSet() : nullptr; }, this));
    popTabelas->addAction(m_history->DeletedRecords1);
    popTabelas->addSeparator();
    popTabelas->addAction(m_accounts->ChangePassword1);
    popTabelas->addAction(m_accounts->LogOut1);
    popTools->addAction(m_accounts->Accounts1);
    m_help = new THelpRouter(this);
    popHelp->addAction(m_help->HelpContents1);
    popHelp->addAction(m_help->HelpContextAction1);
    popHelp->addSeparator();
    popHelp->addAction(QStringLiteral("About"), this, [this] {
        // showAbout is a callable set from outside; while it is empty, About does nothing.
        if (showAbout)
            showAbout();
    });
    popHelp->addAction(m_help->HomePage1);

    addMenuButton(QStringLiteral("Menu"), popTabelas,
                  style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addMenuButton(QStringLiteral("Reports"), popRelat, printerIcon());
    addMenuButton(QStringLiteral("Tools"), popTools, toolsIcon());
    addMenuButton(QStringLiteral("Help"), popHelp, style()->standardIcon(QStyle::SP_MessageBoxQuestion))
        ->setToolTip(QStringLiteral("Ajuda"));
    ToolBar1->addSeparator();
    FileExit1 =
        new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Exit"), this);
    FileExit1->setObjectName(QStringLiteral("FileExit1"));
    FileExit1->setToolTip(QStringLiteral("Exit"));
    FileExit1->setStatusTip(QStringLiteral("Exit application"));
    // Exit goes through close(), so closeEvent still settles typed rows.
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
    ToolBar1->addAction(FileExit1);
    // The Exit button gets the same Tab-only focus as the menu buttons.
    ToolBar1->widgetForAction(FileExit1)->setFocusPolicy(Qt::TabFocus);
}

void TfrmTarn::fillTablesMenu()
{
    const std::pair<const char*, ds::DataSet*> tables[] = {
        {"Psychotherapist", &m_dm.qryTerapeuta},
        {"Character", &m_dm.qryCarater},
        {"Toy", &m_dm.qryBrinquedo},
        {"Kind of Guidance", &m_dm.qryTipoOrientacao},
        {"School", &m_dm.qryEscola},
        {"Education", &m_dm.qryInstrucao},
    };
    for (const auto& [title, table] : tables) {
        const QString caption = QString::fromLatin1(title);
        ds::DataSet* set = table;
        // Each action captures its own caption and data set by value, so each entry opens the
        // editor for its own table.
        popTabelas->addAction(caption, this, [this, caption, set] { OpenTableEditor(caption, *set); });
    }
}

void TfrmTarn::buildPages()
{
    pageList = new QStackedWidget(this);
    pageList->setObjectName(QStringLiteral("pageList"));
    for (int i = 0; i < kTabCount; ++i) {
        // The window itself is passed as the page's PageHost, and the help context follows the tab
        // index (index 6, "Case History", gets 310).
        TPage* p = kTabs[i].make(*this, kFirstPageHelp + 10 * i, pageList);
        p->setObjectName(QString::fromLatin1(kTabs[i].page));
        pageList->addWidget(p);
        m_pages.append(p);
        // With ActionsContextMenu, a right click on the page offers this history action.
        p->addAction(m_history->historyAction(
            [this] { return navigatorSource() ? navigatorSource()->dataSet() : nullptr; }, p));
        p->setContextMenuPolicy(Qt::ActionsContextMenu);
        // A notes memo that drops its text while it is on the screen (a move, a save, a refused save)
        // shows it again a second later.
        if (dbw::DBMemo* memo = p->notesMemo())
            connect(memo, &dbw::DBMemo::loadedChanged, this, [this, memo](bool loaded) {
                // Only a memo on the screen asks for a reload. A hidden page's notes load when its
                // tab is chosen, because TabSet1Change starts tmrObs.
                if (!loaded && memo->isVisible())
                    requestNotesRefresh();
            });
    }

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    // Tabs along the bottom, sized to their captions rather than stretched across the bar.
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setDrawBase(false);
    TabSet1->setExpanding(false);
    makeTabsCompact(TabSet1);
    TabSet1->setToolTip(QStringLiteral("Próxima aba = Ctrl+TAB"));
    TabSet1->setAccessibleName(QStringLiteral("Pages"));
    for (const TabInfo& t : kTabs)
        TabSet1->addTab(QString::fromLatin1(t.caption));
    // selectTab relies on this: setting the current index runs TabSet1Change.
    connect(TabSet1, &QTabBar::currentChanged, this, &TfrmTarn::TabSet1Change);
}

void TfrmTarn::buildNavigator()
{
    ToolBar2 = new QToolBar(QStringLiteral("ToolBar2"), this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2->setIconSize(QSize(16, 16));
    setHelpContext(ToolBar2, kNavigatorHelp);
    using Kind = dbw::DataSetAction::Kind;
    QStyle* look = style();
    const std::tuple<dbw::DataSetAction**, Kind, const char*, const char*, QIcon> actions[] = {
        {&DataSetFirst1, Kind::First, "DataSetFirst1", "First",
         look->standardIcon(QStyle::SP_MediaSkipBackward)},
        {&DataSetPrior1, Kind::Prior, "DataSetPrior1", "Prior",
         look->standardIcon(QStyle::SP_MediaSeekBackward)},
        {&DataSetNext1, Kind::Next, "DataSetNext1", "Next", look->standardIcon(QStyle::SP_MediaSeekForward)},
        {&DataSetLast1, Kind::Last, "DataSetLast1", "Last", look->standardIcon(QStyle::SP_MediaSkipForward)},
        {&DataSetInsert1, Kind::Insert, "DataSetInsert1", "Insert", insertIcon()},
        {&DataSetDelete1, Kind::Delete, "DataSetDelete1", "Delete", look->standardIcon(QStyle::SP_TrashIcon)},
        {&DataSetPost1, Kind::Post, "DataSetPost1", "Save", look->standardIcon(QStyle::SP_DialogSaveButton)},
        {&DataSetCancel1, Kind::Cancel, "DataSetCancel1", "Cancel",
         look->standardIcon(QStyle::SP_DialogCancelButton)},
    };
    // The tuple's first element is the member to fill, so each action is reachable by name
    // (DataSetPost1 and so on) as well as through m_navigator.
    for (const auto& [member, kind, name, caption, icon] : actions) {
        // Bound by the page in front; none until a page is shown.
        auto* a = new dbw::DataSetAction(kind, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setText(QString::fromLatin1(caption));
        a->setToolTip(QString::fromLatin1(caption));
        a->setIcon(icon);
        ToolBar2->addAction(a);
        *member = a;
        m_navigator.append(a);
    }
    // Called once all the actions exist and sit in m_navigator.
    addNavigatorKeys(m_navigator, this);
    // Save and Cancel reload the notes of the page in front a second later.
    connect(DataSetPost1, &dbw::DataSetAction::executed, this, &TfrmTarn::requestNotesRefresh);
    connect(DataSetCancel1, &dbw::DataSetAction::executed, this, &TfrmTarn::requestNotesRefresh);
}

void TfrmTarn::buildGridMenu()
{
    popupGrid = new QMenu(this);
    popupGrid->setObjectName(QStringLiteral("popupGrid"));
    using Kind = dbw::DataSetAction::Kind;
    QStyle* look = style();
    const std::tuple<dbw::DataSetAction**, Kind, const char*, const char*, QIcon> actions[] = {
        {&DataSetInsert2, Kind::Append, "DataSetInsert2", "New", insertIcon()},
        {&DataSetDelete2, Kind::Delete, "DataSetDelete2", "Delete", look->standardIcon(QStyle::SP_TrashIcon)},
        {&DataSetPost2, Kind::Post, "DataSetPost2", "Save", look->standardIcon(QStyle::SP_DialogSaveButton)},
        {&DataSetCancel2, Kind::Cancel, "DataSetCancel2", "Cancel",
         look->standardIcon(QStyle::SP_DialogCancelButton)},
    };
    for (const auto& [member, kind, name, caption, icon] : actions) {
        // Unlike the navigator, these actions start bound to the toys-in-session source;
        // BindGridMenu can bind them to another.
        auto* a = new dbw::DataSetAction(kind, &m_dm.dsBrinquedoNaConsulta, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setText(QString::fromLatin1(caption));
        a->setIcon(icon);
        popupGrid->addAction(a);
        *member = a;
        m_gridActions.append(a);
    }
    // In the grid menu only New reloads the notes.
    connect(DataSetInsert2, &dbw::DataSetAction::executed, this, &TfrmTarn::requestNotesRefresh);
    popupGrid->addSeparator();
    popupGrid->addAction(m_history->historyAction(
        [this] { return gridMenuSource() ? gridMenuSource()->dataSet() : nullptr; }, this));
}

// ---- operations -------------------------------------------------------------------------------------

void TfrmTarn::BindNavigator(ds::DataSource* source)
{
    // All the navigator actions share one source; navigatorSource reads it back from the first
    // one.
    for (dbw::DataSetAction* a : m_navigator)
        a->setDataSource(source);
}

ds::DataSource* TfrmTarn::navigatorSource() const
{
    // BindNavigator sets every action together, so the first one stands for the rest.
    return DataSetFirst1->dataSource();
}

void TfrmTarn::BindGridMenu(ds::DataSource* source)
{
    for (dbw::DataSetAction* a : m_gridActions)
        a->setDataSource(source);
}

ds::DataSource* TfrmTarn::gridMenuSource() const
{
    // Like navigatorSource: BindGridMenu binds all the grid actions together.
    return DataSetInsert2->dataSource();
}

void TfrmTarn::OpenTableEditor(const QString& title, ds::DataSet& table)
{
    // The leading :: calls the free function of that name, not this member, passing this window as
    // the parent.
    dbw::guarded(this, [&] { ::OpenTableEditor(title, table, this); });
}

int TfrmTarn::currentTab() const
{
    return TabSet1->currentIndex();
}

void TfrmTarn::selectTab(int index)
{
    // A tab the account may not read is passed over (Ctrl+Tab goes on to the next).
    for (int tries = 0; !TabSet1->isTabEnabled(index) && tries < kTabCount; ++tries)
        index = (index + 1) % kTabCount;
    // The tab is already current. TabSet1Change runs only when the page stack is out of step,
    // because the tab bar will not emit currentChanged for the same index.
    if (index == TabSet1->currentIndex()) {
        if (pageList->currentIndex() != index)
            TabSet1Change(index);
        return;
    }
    TabSet1->setCurrentIndex(index); // runs TabSet1Change
}

QAction* TfrmTarn::reportEntry(PatientReport report)
{
    // QHash::value gives null for a report that has no entry.
    return m_reportEntries.value(report);
}

TPage* TfrmTarn::page(int index) const
{
    // QList::value gives null for an index out of range, such as -1 when no tab is current.
    return m_pages.value(index);
}

TPageCadastro* TfrmTarn::registrationPage() const
{
    // Relies on kTabs[0] making a TPageCadastro.
    return static_cast<TPageCadastro*>(m_pages.value(0));
}

void TfrmTarn::TabSet1Change(int index)
{
    // The case history query is closed at every tab change, in whichever direction.
    dbw::guarded(this, [this] { m_dm.qryHistorico.close(); });
    pageList->setCurrentIndex(index);
    bindPageRecords();
    // The new page's notes load a second later through tmrObsTimer.
    tmrObs.start();
    // The help context of the tab bar follows the page in front.
    setHelpContext(TabSet1, ownHelpContext(page(index)));
}

void TfrmTarn::bindPageRecords()
{
    const TPage* front = page(pageList->currentIndex());
    const QList<dbw::DataSetAction::PageRecord> records =
        front ? front->pageRecords() : QList<dbw::DataSetAction::PageRecord>();
    DataSetPost1->setPageRecords(records);
    DataSetCancel1->setPageRecords(records);
}

void TfrmTarn::tmrObsTimer()
{
    // While not connected the timer is not stopped, so it ticks every second until the connection
    // is up.
    if (!m_dm.Connected())
        return;
    tmrObs.stop();
    // Only the first visible page that has a notes memo is reloaded; the loop returns after it.
    for (TPage* p : m_pages) {
        dbw::DBMemo* memo = p->notesMemo();
        if (memo && p->isVisible()) {
            dbw::guarded(this, [memo] { memo->loadMemo(); });
            return;
        }
    }
}

void TfrmTarn::ShowAfterAbout()
{
    // The About box comes before the window is shown.
    if (showAbout)
        showAbout();
    show();
}

void TfrmTarn::OnPacienteChange()
{
    // Every page is told, not just the one in front.
    for (TPage* p : m_pages)
        p->patientChanged();
}

void TfrmTarn::ApplicationEvents1Hint()
{
    if (!m_dm.Connected())
        return;
    // The page in front refreshes its date hints, and only while connected.
    if (TPage* p = page(currentTab()))
        p->refreshDateHints();
}

// ---- keys and closing -------------------------------------------------------------------------------

bool TfrmTarn::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees key presses before the focused control: Ctrl+Tab selects the next tab. The same
    // press travels on to the parents of the focused control; it is handled once, at its first stop.
    // A tool-tip about to show over one of the window's controls: the date tool-tips are made afresh
    // first, so that they tell the ages of the record on the screen now.
    if (event->type() == QEvent::ToolTip && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        ApplicationEvents1Hint();
    // Only while this window is active, so key presses in other top-level windows are passed on
    // untouched.
    if (event->type() == QEvent::KeyPress && isActiveWindow()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With no focus widget, the window itself counts as the first stop.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (watched == first && first->window() == this && key->key() == Qt::Key_Tab &&
            key->modifiers() == Qt::ControlModifier)
            selectTab((currentTab() + 1) % kTabCount);
    }
    // The event is always passed on, so the key still reaches its control.
    return QMainWindow::eventFilter(watched, event);
}

// Nothing typed is dropped silently: a row that cannot be saved is dropped only when the user says so.
// A lost link keeps the typed rows too: saving them tries to attach again first.
bool TfrmTarn::settleBeforeLeaving(const QString& leaving)
{
    // Asks, for example, "Discard it and close Ludora?", with the reason the record failed.
    const auto discard = [this, leaving](const QString& reason) {
        return prompts::yesNo(
            this,
            QStringLiteral("This record cannot be saved:\n%1\n\nDiscard it and %2?").arg(reason, leaving));
    };
    // Not connected and no lost link means there is nothing to settle. Otherwise it is true only
    // when SettlePending returns no rows, that is, when every row was saved or its discard
    // accepted.
    return !(m_dm.Connected() || m_dm.ConnectionLost()) || m_dm.SettlePending(discard).isEmpty();
}

void TfrmTarn::closeEvent(QCloseEvent* event)
{
    // An unattended close skips the question; FinishUnattendedClose has already kept the rows.
    if (!m_unattended && !settleBeforeLeaving(QStringLiteral("close Ludora"))) {
        event->ignore();
        return;
    }
    if (!m_unattended)
        m_backup->BackupAtClose(); // the day's backup, when this is the last close
    m_help->closeViewer();
    Timer1.stop();
    tmrObs.stop();
    tmrReconnect.stop();
    // The timers are stopped before disconnecting, so none of them fires against a closed
    // connection.
    m_dm.Disconnect();
    event->accept();
}

// ---- unattended close, and its rows put back at the next start ----------------------------------------

void TfrmTarn::CloseUnattended()
{
    // Later calls are ignored once the close has started.
    if (m_unattended)
        return;
    // Data being replaced by a restore are never left half done: the close waits for the job's end.
    if (m_backup->jobRunning()) {
        // Asks the backup commands to close when the job is done, and returns.
        m_backup->closeSoon();
        return;
    }
    m_unattended = true;
    // A question left open is answered as its dialog's close answers it: nothing waits for a user who is
    // gone. The close itself runs once the code that asked has gone on.
    bool asking = false;
    // Closes the topmost modal dialog, then the next. A dialog that refuses to close ends the
    // loop, so it cannot spin for ever.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        asking = true;
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    // After closing dialogs, the close waits for the event loop, so the code that opened them can
    // return from their event loops first.
    if (asking)
        QTimer::singleShot(0, this, &TfrmTarn::FinishUnattendedClose);
    else
        FinishUnattendedClose();
}

void TfrmTarn::FinishUnattendedClose()
{
    // A lost link gets one attempt to come back; failing that, every typed row goes to the recovery file
    // rather than waiting on the server once for each of them.
    if (m_dm.ConnectionLost())
        m_dm.Resume();
    if (m_dm.Connected() || m_dm.ConnectionLost()) {
        const QList<Tdm::Unsaved> unsaved =
            m_dm.Connected() ? m_dm.SettlePending([](const QString&) { return false; })
                             : m_dm.PendingRows(QStringLiteral("The connection to the database was lost."));
        if (!unsaved.isEmpty()) {
            try {
                // If keeping the rows fails, the loss is reported instead of being thrown out of a
                // close that nobody watches.
                m_dm.KeepPending(unsaved);
            } catch (const std::exception& e) {
                RecoveryFile::reportLoss(ds::userMessage(e).text);
            }
        }
    }
    // With m_unattended set, closeEvent neither asks nor makes the closing backup.
    close();
    emit closedUnattended();
}

void TfrmTarn::OfferRecovery()
{
    if (!m_dm.Connected())
        return; // asked again at a start that reaches the data
    // Recovery files of other databases are only listed, under the folder of the first one; this
    // database's file is handled below.
    const QStringList others = m_dm.OtherRecoveryFiles();
    if (!others.isEmpty()) {
        QStringList names;
        for (const QString& other : others)
            names << QFileInfo(other).fileName();
        prompts::message(
            this,
            QStringLiteral("Unsaved changes of another database are waiting in %1:\n%2\n\nLudora "
                           "offers them when it opens that database.")
                .arg(QFileInfo(others[0]).absolutePath(), names.join(u'\n')),
            prompts::Icon::Warning);
    }
    const RecoveryFile file = m_dm.PendingRecoveryFile();
    if (!file.exists())
        return;
    try {
        const QJsonObject content = file.read();
        const QString name = Tdm::RecoveryPatientName(content);
        // A number that now holds another name may be another child: asked with both, No unless said.
        const std::optional<QString> now = m_dm.RecoveryPatientNow(content);
        // If the patient number no longer exists, now is empty and the plain question is asked.
        const bool otherName = now && *now != name;
        const QString question =
            otherName
                ? QStringLiteral(
                      "Ludora was closed with unsaved changes of %1, patient number %2, but patient "
                      "number %2 is now %3. Restore them on %3?")
                      .arg(name)
                      .arg(content.value(QStringLiteral("patient"))
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toInteger())
                      .arg(*now)
                : QStringLiteral("Ludora was closed with unsaved changes of %1: restore them?").arg(name);
        // The default answer is Yes when the names agree and No when they differ.
        if (!prompts::yesNo(this, question, !otherName)) {
            // The declined file is renamed aside rather than deleted, and its new path is told to
            // the user.
            const QString aside = file.setAside(QStringLiteral(".discarded"));
            prompts::message(this, QStringLiteral("The unsaved changes are kept in %1.").arg(aside));
            return;
        }
        m_dm.RestorePending(content, otherName);
        // Set aside only after a successful restore, so it is not offered again.
        file.setAside(QStringLiteral(".restored"));
    } catch (const std::exception& e) {
        // If reading or restoring fails, the file stays where it is, so a later call offers it
        // again; its path is included in the error.
        const ds::UserMessage message = ds::userMessage(e);
        prompts::error(this, message.text + QStringLiteral("\n\nThey are kept in %1.").arg(file.path()),
                       message.detail);
    }
}
