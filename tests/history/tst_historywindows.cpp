// The History window and the Deleted records window as the user meets them in the main window: the
// menu and context-menu commands, the changes newest first, the status line after a one-click delete,
// and a deleted record brought back.
#include "history/ui/deletedrecordswindow.h"
#include "history/ui/historycommands.h"
#include "history/ui/historywindow.h"
#include "tests/ui/mainwindowfixture.h"
#include "ui/main_tarn.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs `look` on the modal window a command opens, then closes it.
template <class Window> void whenShown(const std::function<void(Window&)>& look)
{
    QTimer::singleShot(0, [look] {
        auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
        QVERIFY2(w, "the window did not open");
        look(*w);
        w->reject();
    });
}

QAction* actionNamed(QWidget* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

class TestHistoryWindows : public QObject, public MainWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup() { dropWindowFixture(); }

    void historyOfTheRecordInFront();
    void oneClickDeleteSaysHowToBringItBack();
};

void TestHistoryWindows::init()
{
    newWindowFixture();
    addPatient(1, QStringLiteral("Ana"));
    direct.execute(
        "INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (50, '2024-03-12', 1, 'Primeira')");
    direct.execute(
        "INSERT INTO REAVALIACAO (ID, PACIENTE, DATA, OBSERVACOES) VALUES (60, 1, '2024-03-12', 'Melhora')");
}

void TestHistoryWindows::historyOfTheRecordInFront()
{
    direct.execute("UPDATE CONSULTA SET OBSERVACOES = :N WHERE ID = 50",
                   {{"N", QStringLiteral("Linha um\nLinha dois")}});
    window().selectTab(2); // Sessions
    QMenu* menu = window().findChild<QMenu*>(QStringLiteral("popTabelas"));
    QAction* history = actionNamed(menu, QStringLiteral("History1"));
    QVERIFY(history);
    QCOMPARE(history->text(), QStringLiteral("History\u2026"));
    bool looked = false;
    whenShown<THistoryWindow>([&](THistoryWindow& w) {
        looked = true;
        QCOMPARE(w.findChild<QLabel*>("lblSubject")->text(),
                 QStringLiteral("History of Session of 12/03/2024"));
        auto* list = w.findChild<QTreeWidget*>("lstHistory");
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Changed"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Added"));
        // The newest is shown first, its memo whole, before and after.
        QVERIFY(w.findChild<QPlainTextEdit*>("mmoDetails")
                    ->toPlainText()
                    .endsWith(QStringLiteral("NOTES: Primeira \u2192 Linha um\nLinha dois")));
        w.load(true); // the patient's whole file
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(w.findChild<QLabel*>("lblSubject")->text(), QStringLiteral("History of Patient Ana (1)"));
    });
    history->trigger();
    QVERIFY(looked);
    // The pages' context menu offers it too.
    QVERIFY(actionNamed(window().page(3), QStringLiteral("History1")));
    QCOMPARE(window().page(3)->contextMenuPolicy(), Qt::ActionsContextMenu);
}

void TestHistoryWindows::oneClickDeleteSaysHowToBringItBack()
{
    window().selectTab(3); // Revaluations: Delete deletes at once
    window().DataSetDelete1->trigger();
    QCOMPARE(prompter().questions, QStringList());
    QCOMPARE(scalar("select count(*) from REAVALIACAO"), 0);
    QCOMPARE(window().statusBar()->currentMessage(),
             QStringLiteral(
                 "Reassessment of 12/03/2024 deleted \u2014 Menu > Deleted records\u2026 brings it back"));
    // The backup's date makes room on the narrow line until the message goes.
    QLabel* backup = nullptr;
    for (QLabel* l : window().statusBar()->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Last verified backup")))
            backup = l;
    QVERIFY(backup);
    QVERIFY(backup->isHidden());
    window().statusBar()->clearMessage();
    QVERIFY(!backup->isHidden());

    bool looked = false;
    whenShown<TDeletedRecordsWindow>([&](TDeletedRecordsWindow& w) {
        looked = true;
        auto* list = w.findChild<QTreeWidget*>("lstDeleted");
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Reassessment of 12/03/2024"));
        QVERIFY(list->topLevelItem(0)->text(2).startsWith(
            TempDatabase::account(TempDatabase::Account::Therapist).user.toUpper()));
        w.restore(0);
        QCOMPARE(list->topLevelItemCount(), 0);
    });
    window().historyCommands().DeletedRecords1->trigger();
    QVERIFY(looked);
    QCOMPARE(prompter().shown.value(0), QStringLiteral("Reassessment of 12/03/2024 brought back."));
    QCOMPARE(scalar("select count(*) from REAVALIACAO where ID = 60"), 1);
    // The page shows it again.
    QCOMPARE(dm->qryReavaliacao.rowCount(), 1);
}

QTEST_MAIN(TestHistoryWindows)
#include "tst_historywindows.moc"
