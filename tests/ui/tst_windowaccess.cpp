#include "lib/dbwidgets/dbcombobox.h"
#include "lib/dbwidgets/dbedit.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/dblookupcombobox.h"
#include "lib/dbwidgets/dbmemo.h"
#include "lib/dbwidgets/dbtext.h"
#include "lib/interaction/prompts.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/linkcaption.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"
#include "ui/pagecadastro.h"
#include "ui/pagefamilia.h"
#include "ui/windowplacement.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using State = ds::DataSet::State;

// The main window from the keyboard and through a screen reader, and where it opens.
class TestWindowAccess : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void navigatorKeys_data();
    void navigatorKeys();
    void boxesAndGridsKeepTheirOwnKeys();
    void controlBarMenusOpenFromTheKeyboard_data();
    void controlBarMenusOpenFromTheKeyboard();
    void captionLinksOpenFromTheKeyboard();
    void accessibleNamesAreTheCaptions();
    void placement_data();
    void placement();
    void windowOpensCentredAtItsSize();
    void boldTextIsVisiblyBold();
};

namespace {

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Closes the pop-up menu that `open` shows (a menu runs its own loop) and says which menu it was.
QMenu* menuOpenedBy(const std::function<void()>& open)
{
    QPointer<QMenu> shown;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown)
            shown->close();
    });
    open();
    QCoreApplication::processEvents();
    return shown;
}

} // namespace

void TestWindowAccess::initTestCase()
{
    setUpDatabase();
}

void TestWindowAccess::init()
{
    newWindowFixture();
    addPatient(1, "Ana");
    addPatient(2, "Bruno");
    addPatient(3, "Carla");
}

void TestWindowAccess::cleanup()
{
    dropWindowFixture();
}

void TestWindowAccess::navigatorKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("startRow"); // -1: a name being typed into the first patient
    QTest::addColumn<int>("row");      // where the patients stand after the key
    QTest::addColumn<State>("state");
    QTest::newRow("first") << "DataSetFirst1"
                           << "First (Ctrl+Home)" << QKeySequence("Ctrl+Home") << 2 << 0 << State::Browse;
    QTest::newRow("prior") << "DataSetPrior1"
                           << "Prior (Ctrl+PgUp)" << QKeySequence("Ctrl+PgUp") << 2 << 1 << State::Browse;
    QTest::newRow("next") << "DataSetNext1"
                          << "Next (Ctrl+PgDown)" << QKeySequence("Ctrl+PgDown") << 0 << 1 << State::Browse;
    QTest::newRow("last") << "DataSetLast1"
                          << "Last (Ctrl+End)" << QKeySequence("Ctrl+End") << 0 << 2 << State::Browse;
    QTest::newRow("insert") << "DataSetInsert1"
                            << "Insert (Ctrl+N)" << QKeySequence("Ctrl+N") << 1 << 1 << State::Insert;
    QTest::newRow("save") << "DataSetPost1"
                          << "Save (Ctrl+S)" << QKeySequence("Ctrl+S") << -1 << 0 << State::Browse;
    QTest::newRow("cancel") << "DataSetCancel1"
                            << "Cancel (Esc)" << QKeySequence("Esc") << -1 << 0 << State::Browse;
    QTest::newRow("delete, from a list")
        << "DataSetDelete1"
        << "Delete (Ctrl+Del)" << QKeySequence("Ctrl+Del") << 1 << 1 << State::Browse;
}

// Each key acts on the records of the page in front from the box that has the focus, and shows in the
// button's tool-tip.
void TestWindowAccess::navigatorKeys()
{
    QFETCH(QString, action);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence, key);
    QFETCH(int, startRow);
    QFETCH(int, row);
    QFETCH(State, state);
    TfrmTarn& w = window();
    TPageCadastro* page = w.registrationPage();
    auto* command = w.findChild<dbw::DataSetAction*>(action);
    QVERIFY(command);
    QCOMPARE(command->toolTip(), toolTip);
    QCOMPARE(command->shortcut(), key);

    QWidget* typedInto = page->DBEdit2;
    if (command->kind() == dbw::DataSetAction::Kind::Delete)
        typedInto = page->DBComboBox1; // a single-line box keeps Ctrl+Del for deleting a word
    typedInto->setFocus();
    if (startRow >= 0) {
        dm->qryPaciente.moveTo(startRow);
    } else {
        QTest::keyClick(page->DBEdit2, Qt::Key_End);
        QTest::keyClicks(page->DBEdit2, " Lima");
        QCOMPARE(dm->qryPaciente.state(), State::Edit);
        page->DBEdit3->setFocus(); // the typing is in the record: Esc in the name box would take it back
        typedInto = page->DBEdit3;
    }
    QSignalSpy ran(command, &QAction::triggered);
    prompter().answers = {false}; // "Delete patient ...?" - No
    QTest::keySequence(typedInto, key);
    QCOMPARE(ran.size(), 1);
    QCOMPARE(dm->qryPaciente.currentRow(), row);
    QCOMPARE(dm->qryPaciente.state(), state);
    if (command->kind() == dbw::DataSetAction::Kind::Delete)
        QCOMPARE(prompter().questions, QStringList{"Delete patient Bruno?"});
    if (command->kind() == dbw::DataSetAction::Kind::Post)
        QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Ana Lima'"), 1);
    if (command->kind() == dbw::DataSetAction::Kind::Cancel)
        QCOMPARE(page->DBEdit2->text(), "Ana");
}

// Where a control has its own use for a key, the navigator leaves it alone: nothing typed is lost and
// nothing is deleted without the question.
void TestWindowAccess::boxesAndGridsKeepTheirOwnKeys()
{
    direct.execute("INSERT INTO IRMAO (ID, PACIENTE, NOME, NASCIMENTO) VALUES (1, 1, 'Duda', '2020-01-05')");
    for (int id : {1, 2})
        direct.execute("INSERT INTO CONSULTA (ID, DATA, HORA, PACIENTE, OBSERVACOES) VALUES (:ID, :DATA, "
                       "'10:00:00', 1, 'Brincou')",
                       {{"ID", id}, {"DATA", QDate(2026, 1, id)}});
    TfrmTarn& w = window();
    TPageCadastro* page = w.registrationPage();
    QSignalSpy cancelled(w.DataSetCancel1, &QAction::triggered);

    // Esc first takes back what was typed into the box; the record is cancelled by the next Esc.
    page->DBEdit8->setFocus();
    QTest::keyClicks(page->DBEdit8, "Rua A");
    QVERIFY(dm->qryPaciente.isEditing());
    QTest::keyClick(page->DBEdit8, Qt::Key_Escape);
    QCOMPARE(page->DBEdit8->text(), QString());
    QCOMPARE(cancelled.size(), 0);
    QTest::keyClicks(page->DBEdit8, "Rua B");
    page->DBEdit9->setFocus();
    QTest::keyClick(page->DBEdit9, Qt::Key_Escape);
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(!dm->qryPaciente.isEditing());

    // The siblings grid: Ctrl+Del asks "Delete record?" and Esc takes back its own new row.
    dm->qryPaciente.first();
    w.selectTab(1);
    auto* family = static_cast<TPageFamilia*>(w.page(1));
    QTest::keyClicks(family->DBEdit6, "Paulo"); // the navigator's record, being typed
    QVERIFY(dm->qryPai.isEditing());
    auto* grid = family->DBGrid1;
    grid->setFocus();
    prompter().answers = {false};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(prompter().questions, QStringList{"Delete record?"});
    QCOMPARE(dm->qryIrmao.rowCount(), 1);
    dm->qryIrmao.append();
    dm->qryIrmao.fieldByName("NOME")->setValue("Edu");
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(dm->qryIrmao.rowCount(), 1);
    QVERIFY(dm->qryPai.isEditing()); // the father typed so far is still there
    QCOMPARE(cancelled.size(), 1);

    // A memo keeps Ctrl+Home and Ctrl+End for its own text.
    dm->qryPai.cancel();
    w.selectTab(2);
    dm->qryConsulta.last();
    const int session = dm->qryConsulta.currentRow();
    QVERIFY(session > 0);
    auto* memo = w.page(2)->notesMemo();
    memo->loadMemo();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(dm->qryConsulta.currentRow(), session);
}

void TestWindowAccess::controlBarMenusOpenFromTheKeyboard_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Menu") << "Menu"
                          << "popTabelas";
    QTest::newRow("Reports") << "Reports"
                             << "popRelat";
    QTest::newRow("Tools") << "Tools"
                           << "popTools";
    QTest::newRow("Help") << "Help"
                          << "popHelp";
}

// Each menu opens from Space on its button (reached with Tab) and from a screen reader's press or
// show-menu action, as well as from a click.
void TestWindowAccess::controlBarMenusOpenFromTheKeyboard()
{
    QFETCH(QString, caption);
    QFETCH(QString, menu);
    TfrmTarn& w = window();
    auto* expected = w.findChild<QMenu*>(menu);
    QToolButton* button = nullptr;
    for (auto* b : w.findChild<QToolBar*>("ToolBar1")->findChildren<QToolButton*>())
        if (b->text() == caption)
            button = b;
    QVERIFY(button);
    QVERIFY(expected);
    QVERIFY(button->focusPolicy() & Qt::TabFocus);

    button->setFocus();
    QCOMPARE(menuOpenedBy([&] { QTest::keyClick(button, Qt::Key_Space); }), expected);
    QCOMPARE(menuOpenedBy([&] { QTest::mouseClick(button, Qt::LeftButton); }), expected);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(face->text(QAccessible::Name), caption);
    QAccessibleActionInterface* actions = face->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    for (const QString& name :
         {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()})
        QCOMPARE(menuOpenedBy([&] { actions->doAction(name); }), expected);
}

// A caption that opens a lookup table is on the Tab path just before its list, and Enter or Space
// opens it.
void TestWindowAccess::captionLinksOpenFromTheKeyboard()
{
    TfrmTarn& w = window();
    TPageCadastro* page = w.registrationPage();
    QCOMPARE(page->DBLookupComboBox3->previousInFocusChain(), static_cast<QWidget*>(page->lblTerapeuta));
    page->DBLookupComboBox2->setFocus();
    QTest::keyClick(page->DBLookupComboBox2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page->lblTerapeuta));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QString title;
        QTimer::singleShot(0, [&] {
            if (QWidget* editor = QApplication::activeModalWidget()) {
                title = editor->windowTitle();
                editor->close();
            }
        });
        QTest::keyClick(page->lblTerapeuta, key);
        QCOMPARE(title, "Psychotherapist");
        QVERIFY(page->lblTerapeuta->isUsed());
    }
}

// What a screen reader reads for each control is the caption the screen shows for it (lists read their
// chosen entry as the name and take the caption through the label relation); a control without a
// caption still has a name; the heading reads as the patient's name.
void TestWindowAccess::accessibleNamesAreTheCaptions()
{
    TfrmTarn& w = window();
    for (int tab = 0; tab < TfrmTarn::kTabCount; ++tab) {
        w.selectTab(tab);
        TPage* page = w.page(tab);
        const QString where = QStringLiteral("page %1: ").arg(tab);
        for (QLabel* caption : page->findChildren<QLabel*>()) {
            QWidget* control = caption->buddy();
            if (!control)
                continue;
            const QString shown = caption->text().remove(u'&');
            QVERIFY2(control->accessibleName() == shown,
                     qPrintable(where + shown + " names " + control->accessibleName()));
            if (accessibleName(control) == shown)
                continue;
            const auto labels = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
            QVERIFY2(labels.size() == 1 && labels[0].first->text(QAccessible::Name) == shown,
                     qPrintable(where + shown + " reads " + accessibleName(control)));
        }
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (control->focusPolicy() & Qt::TabFocus && control->isVisibleTo(page) &&
                !qobject_cast<QAbstractScrollArea*>(control->parentWidget()))
                QVERIFY2(!control->accessibleName().isEmpty() || !accessibleName(control).isEmpty(),
                         qPrintable(where + control->objectName()));
        }
        for (auto* link : page->findChildren<TLinkCaption*>())
            QCOMPARE(accessibleName(link), link->text());
        if (tab > 0) {
            auto* heading = page->findChild<dbw::DBText*>();
            QVERIFY(heading);
            QCOMPARE(accessibleName(heading), "Ana");
        }
    }
}

void TestWindowAccess::placement_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<int>("minimumClientHeight");
    const QSize client(458, 432);
    QTest::newRow("no frame: the client area grows to the minimum height")
        << client << QMargins() << QRect(0, 0, 1024, 768) << QRect(283, 154, 458, 459) << 459;
    QTest::newRow("framed: the frame counts towards the minimum")
        << client << QMargins(4, 23, 4, 4) << QRect(0, 0, 1024, 768) << QRect(283, 177, 458, 432) << 432;
    QTest::newRow("thin frame: still at least 459 high outside")
        << client << QMargins(1, 10, 1, 1) << QRect(0, 0, 1024, 768) << QRect(283, 164, 458, 448) << 448;
    QTest::newRow("the free area beside a panel")
        << client << QMargins(4, 23, 4, 4) << QRect(100, 30, 1024, 738) << QRect(383, 192, 458, 432) << 432;
    QTest::newRow("a screen smaller than the window: top-left corner on the screen")
        << client << QMargins(4, 23, 4, 4) << QRect(0, 0, 400, 300) << QRect(4, 23, 458, 432) << 432;
}

void TestWindowAccess::placement()
{
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, screen);
    QFETCH(QRect, placed);
    QFETCH(int, minimumClientHeight);
    const WindowPlacement where = placeWindow(client, 459, frame, screen);
    QCOMPARE(where.client, placed);
    QCOMPARE(where.minimumClientHeight, minimumClientHeight);
}

// The offscreen platform gives the window a thin frame: the window is 458 wide inside and, frame
// included, at least 459 high (taller only where the pages need it), centred on the free area.
void TestWindowAccess::windowOpensCentredAtItsSize()
{
    TfrmTarn& w = window();
    const QRect free = w.screen()->availableGeometry();
    const QRect outer = w.frameGeometry();
    const int frameHeight = outer.height() - w.height();
    QCOMPARE(w.width(), 458);
    QCOMPARE(w.height(), std::max({432, 459 - frameHeight, w.minimumSizeHint().height()}));
    QCOMPARE(w.minimumHeight(), std::max(459 - frameHeight, w.minimumSizeHint().height()));
    QVERIFY(qAbs(outer.center().x() - free.center().x()) <= 1);
    QVERIFY(qAbs(outer.center().y() - free.center().y()) <= 1);
}

// The heading on each page is the patient's name in bold: in the window's font it carries clearly more
// ink than the same text in the regular face.
void TestWindowAccess::boldTextIsVisiblyBold()
{
    loadWindowFonts();
    const auto ink = [](const QFont& font) {
        QImage image(200, 30, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Ana Dias Conceição"));
        painter.end();
        qint64 total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                total += 255 - qGray(image.pixel(x, y));
        return total;
    };
    TfrmTarn& w = window();
    const QFont heading = w.page(1)->findChild<dbw::DBText*>()->font();
    QVERIFY(heading.bold());
    QFont regular = heading;
    regular.setBold(false);
    QVERIFY2(ink(heading) > ink(regular) * 5 / 4,
             qPrintable(QStringLiteral("%1 against %2").arg(ink(heading)).arg(ink(regular))));
}

QTEST_MAIN(TestWindowAccess)
#include "tst_windowaccess.moc"
