// The help behind the main window: a topic for every help context number the window carries, F1 and
// "Context" following the focus, the Help and Tools menus, and the backup line in the status bar.
#include "lib/interaction/prompts.h"
#include "maintenance/backupcommands.h"
#include "maintenance/backupsettings.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/helpcontext.h"
#include "ui/helprouter.h"
#include "ui/helptopics.h"
#include "ui/helpviewer.h"
#include "ui/main_tarn.h"
#include "ui/urlopener.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <set>

namespace {

// The number the case-history grid carries once its page is built.
constexpr int kCaseHistoryGrid = 400;

// Gives the file name of the page the help window shows, or an empty string when there is no help
// window or it is hidden, so a closed viewer never matches an expected topic.
QString shownTopic(THelpRouter& help)
{
    return help.viewer() && help.viewer()->isVisible() ? QFileInfo(help.viewer()->currentFile()).fileName()
                                                       : QString();
}

// Lists a menu's entries in order, writing each separator as "-", so a whole menu layout compares
// as one string list.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// Each test gets a fresh main window from the fixture, while the database is set up once for the
// run.
class TestHelp : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyContextNumberHasATopic();
    void topicsLinkOnlyToTopicsThatExist();
    void f1OpensTheTopicOfTheFocusedPart_data();
    void f1OpensTheTopicOfTheFocusedPart();
    void topicListMarksTheShownTopic();
    void contextFollowsTheFocus();
    void menus();
    void exitClosesTheHelpWindow();
    void statusLineShowsTheLastVerifiedBackup();

private:
    // Temporary folder whose config and data subfolders become the XDG homes for the whole run; it
    // must outlive every test, since the environment points into it.
    QTemporaryDir m_home;
    // URLs the program asked to open during the current test, filled by the opener installed in
    // init.
    QList<QUrl> m_opened;
};

void TestHelp::initTestCase()
{
    // Settings and the user's data folder of this run's own: test programs run side by side.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    // Checked before the database is set up: if Qt did not take the new config home, the run stops
    // here rather than writing to the user's real settings.
    QVERIFY(
        QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora")).fileName().startsWith(m_home.path()));
    setUpDatabase();
}

void TestHelp::init()
{
    newWindowFixture();
    // Stored backup settings are dropped before each test, so a date written by one test cannot
    // reach the status line of the next.
    QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora")).remove(QStringLiteral("backup"));
    m_opened.clear();
    // Opening a URL is replaced by recording it and reporting success; menus() then compares what
    // was recorded.
    setUrlOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    addPatient(1, QStringLiteral("Ana"));
}

void TestHelp::cleanup()
{
    dropWindowFixture();
    // The opener captures this test object, so it is reset once the window is gone.
    setUrlOpener({});
}

void TestHelp::everyContextNumberHasATopic()
{
    TfrmTarn& w = window();
    // The case-history grid's number is added by hand, since it exists only once that page is
    // built; the rest come from the window and every child with a non-zero number, and the set
    // drops duplicates.
    std::set<int> numbers{kCaseHistoryGrid};
    numbers.insert(ownHelpContext(&w));
    for (const QWidget* child : w.findChildren<QWidget*>())
        if (const int n = ownHelpContext(child))
            numbers.insert(n);
    // Tab pages carry 250 plus ten per tab, e.g. the tab at index 3 carries 280, and each must be
    // found among the widgets.
    for (int i = 0; i < TfrmTarn::kTabCount; ++i)
        QVERIFY(numbers.count(250 + 10 * i));
    // Every number needs a topic file name, and that file must exist on disk; the contents page is
    // checked as well.
    for (const int n : numbers) {
        const QString file = helpTopicFile(n);
        QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("no topic for %1").arg(n)));
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    }
    QVERIFY(!helpContentsFile().isEmpty());
}

void TestHelp::topicsLinkOnlyToTopicsThatExist()
{
    const QDir folder(helpFolder());
    // The capture stops at '"' or '#', so "family.html#top" checks family.html, while a link
    // starting with '#' stays within its own page and does not match at all.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    QStringList files{QStringLiteral("index.html")};
    for (const HelpTopic& t : helpTopics())
        files << t.file;
    for (const QString& file : files) {
        QFile f(folder.filePath(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QString html = QString::fromUtf8(f.readAll());
        // Every page, index included, must carry a heading.
        QVERIFY2(html.contains(QStringLiteral("<h1>")), qPrintable(file));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(folder.exists(target), qPrintable(file + QStringLiteral(" -> ") + target));
        }
    }
}

void TestHelp::f1OpensTheTopicOfTheFocusedPart_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("part"); // "page", "navigator", "tabs"
    QTest::addColumn<QString>("topic");
    // Topics in tab order; each row is named after its topic and runs on the tab at the same
    // index.
    const char* const topics[] = {"registration.html", "family.html",          "sessions.html",
                                  "revaluations.html", "recommendations.html", "guidelines.html",
                                  "casehistory.html"};
    for (int i = 0; i < TfrmTarn::kTabCount; ++i)
        QTest::newRow(topics[i]) << i << "page" << topics[i];
    // F1 on the navigator toolbar opens its own topic; on the tab bar it opens the topic of the
    // selected page.
    QTest::newRow("navigator") << 2 << "navigator"
                               << "navigator.html";
    QTest::newRow("tabs follow the page") << 3 << "tabs"
                                          << "revaluations.html";
}

void TestHelp::f1OpensTheTopicOfTheFocusedPart()
{
    QFETCH(int, tab);
    QFETCH(QString, part);
    QFETCH(QString, topic);
    TfrmTarn& w = window();
    w.selectTab(tab);
    QWidget* target = nullptr;
    if (part == QLatin1String("navigator")) {
        target = w.findChild<QToolBar*>(QStringLiteral("ToolBar2"));
    } else if (part == QLatin1String("tabs")) {
        target = w.findChild<QTabBar*>(QStringLiteral("TabSet1"));
    } else {
        // A control of the page: the first that takes the focus, else any.
        const QList<QWidget*> controls = w.page(tab)->findChildren<QWidget*>();
        for (QWidget* c : controls)
            if (!target && c->focusPolicy() != Qt::NoFocus && c->isVisible())
                target = c;
        if (!target)
            target = controls.isEmpty() ? w.page(tab) : controls.first();
    }
    QVERIFY(target);
    // The case-history grid has a topic of its own.
    if (part == QLatin1String("page") && helpContextOf(target) == kCaseHistoryGrid)
        topic = QStringLiteral("casehistorygrid.html");
    target->setFocus();
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(shownTopic(w.helpRouter()), topic);
}

void TestHelp::topicListMarksTheShownTopic()
{
    TfrmTarn& w = window();
    THelpRouter& help = w.helpRouter();
    // Three tabs in turn, so the second and third F1 reach a help window that is already open;
    // each time F1 goes to whatever the tab switch left focused.
    for (int tab : {2, 3, 0}) {
        w.selectTab(tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_F1);
        THelpViewer* viewer = help.viewer();
        QVERIFY(viewer);
        const QString topic = shownTopic(help);
        // F1 must land on a real topic, never on the contents page.
        QVERIFY(!topic.isEmpty() && topic != QLatin1String("index.html"));
        // The contents list must mark the shown topic: each row keeps its file name under
        // Qt::UserRole.
        QVERIFY(viewer->lstContents->currentItem());
        QCOMPARE(viewer->lstContents->currentItem()->data(Qt::UserRole).toString(), topic);
        // The list taking the focus keeps the topic shown: the first F1 of a run does not end on the
        // contents.
        QApplication::setActiveWindow(viewer);
        viewer->lstContents->setFocus();
        QCOMPARE(shownTopic(help), topic);
        // Focus goes back to the main window and the test waits for it, so the next tab switch and
        // F1 act there.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // The help window opened over the middle of the program's window.
    const QPoint offset = help.viewer()->frameGeometry().center() - w.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestHelp::contextFollowsTheFocus()
{
    TfrmTarn& w = window();
    THelpRouter& help = w.helpRouter();
    w.selectTab(0);
    QWidget* control = nullptr;
    // The first visible line edit of the registration page, in findChildren order.
    for (QWidget* c : w.page(0)->findChildren<QLineEdit*>())
        if (!control && c->isVisible())
            control = c;
    QVERIFY(control);
    control->setFocus();
    // QTRY_VERIFY runs the event loop until the action turns enabled, since it follows focus
    // changes rather than being set at once.
    QTRY_VERIFY(help.HelpContextAction1->isEnabled());
    help.HelpContextAction1->trigger();
    QCOMPARE(shownTopic(help), QStringLiteral("registration.html"));

    // A box of no window of the program: no number applies.
    QLineEdit stray;
    stray.show();
    QApplication::setActiveWindow(&stray);
    stray.setFocus();
    // Activation and focus arrive through the event loop, so the test waits until the stray box
    // really holds the focus.
    QTRY_COMPARE(QApplication::focusWidget(), &stray);
    QVERIFY(!help.HelpContextAction1->isEnabled());
    QVERIFY(!help.helpOnFocus());
}

void TestHelp::menus()
{
    TfrmTarn& w = window();
    const QMenu* popHelp = w.findChild<QMenu*>(QStringLiteral("popHelp"));
    QCOMPARE(actionTexts(popHelp), (QStringList{"Content", "Context", "-", "About", "Home Page"}));
    THelpRouter& help = w.helpRouter();
    QCOMPARE(help.HelpContents1->toolTip(), QStringLiteral("Help Contents"));
    QVERIFY(help.HelpContents1->isEnabled());
    help.HelpContents1->trigger();
    QCOMPARE(shownTopic(help), QStringLiteral("index.html"));
    // The contents list leads to each topic.
    help.viewer()->lstContents->setCurrentRow(help.viewer()->lstContents->count() - 1);
    QCOMPARE(shownTopic(help), QStringLiteral("backup.html"));

    help.HomePage1->trigger();
    // Home Page hands exactly one URL, the router's home page address, to the opener.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(THelpRouter::homePageAddress())});

    const QMenu* popTools = w.findChild<QMenu*>(QStringLiteral("popTools"));
    QCOMPARE(actionTexts(popTools), (QStringList{"Backup", "Accounts..."}));
    // The first Tools entry, Backup, carries a submenu of its own.
    QCOMPARE(actionTexts(popTools->actions().first()->menu()),
             (QStringList{"Save...", "Restore...", "-", "Passphrase...", "Backup folder..."}));
    // Only tool buttons captioned "Tools" are checked, and each of them must be enabled.
    for (const QToolButton* b : w.findChildren<QToolButton*>())
        if (b->text() == QLatin1String("Tools"))
            QVERIFY(b->isEnabled());
}

void TestHelp::exitClosesTheHelpWindow()
{
    TfrmTarn& w = window();
    // Exiting the program must also hide a help window it opened.
    w.helpRouter().showContents();
    QVERIFY(w.helpRouter().viewer()->isVisible());
    w.FileExit1->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.helpRouter().viewer()->isVisible());
}

void TestHelp::statusLineShowsTheLastVerifiedBackup()
{
    // The date is stored before the window is asked for; the expected text writes it day first,
    // then month, then year.
    maint::BackupSettings().setLastVerified(QDate(2026, 3, 2));
    TfrmTarn& w = window();
    const QLabel* line = w.findChild<QLabel*>(QStringLiteral("lblBackup"));
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("Last verified backup: 02/03/2026"));
    // A status change from the backup commands replaces the label text with the signal's string as
    // given.
    emit w.backupCommands().statusChanged(QStringLiteral("Last verified backup: 10/03/2026"));
    QCOMPARE(line->text(), QStringLiteral("Last verified backup: 10/03/2026"));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
