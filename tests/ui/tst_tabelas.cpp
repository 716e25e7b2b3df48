/*
 * Tests the table editor dialog that OpenTableEditor shows modally over one of the data module's
 * data sets. Each test seeds rows straight into the database, opens the editor, and checks its
 * grid, toolbar and data set state. These checks run from a zero-delay timer that fires once the
 * modal loop is running. init builds a fresh data module and installs a scripted prompt handler,
 * whose shown list reveals whether the editor displayed any message. The helpers read grid headers
 * and enabled toolbar commands and press toolbar buttons by action name.
 */
#include "lib/dbwidgets/datasetaction.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/interaction/prompts.h"
#include "tests/data/datamodulefixture.h"
#include "ui/tabelas.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using State = ds::DataSet::State;

// The fixture sets up the database and a per-test data module, reached here through dm, direct and
// scalar.
class TestTabelas : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    // Runs once for the whole class; init and cleanup run around every test function.
    void initTestCase() { setUpDatabase(); }
    void init();
    void cleanup();

    void closedTableOpensWithItsIdHiddenForGood_data();
    void closedTableOpensWithItsIdHiddenForGood();
    void secondOpeningKeepsTheRowAndThePendingChange();
    void emptyTableOffersOnlyInsertUntilARowIsStarted();
    void refusedSaveIsShownAndTheEditorStaysOpen();
    void toolbarDeleteDeletesWithoutAsking();
    void rowsAreOneLineHigh();
    void escapeTakesBackTheRowThenCloses();

private:
    // Opens the editor and runs `inside` while it is up; then closes it by its close box.
    void withEditor(const QString& caption, ds::DataSet& dataSet,
                    const std::function<void(TfrmTabela&)>& inside);
    static QStringList columnTitles(const TfrmTabela& editor);
    static QStringList enabledCommands(const TfrmTabela& editor);
    static void click(TfrmTabela& editor, const char* action);

    // Not owned: prompts::install takes the handler, and this pointer is refreshed by every init.
    prompts::ScriptedHandler* m_prompts = nullptr;
};

void TestTabelas::init()
{
    newDataModule();
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    // Taken before the move, because the unique_ptr is empty once install owns the handler.
    m_prompts = handler.get();
    prompts::install(std::move(handler));
}

void TestTabelas::cleanup()
{
    dropDataModule();
}

void TestTabelas::withEditor(const QString& caption, ds::DataSet& dataSet,
                             const std::function<void(TfrmTabela&)>& inside)
{
    bool ran = false;
    // OpenTableEditor blocks until the editor closes, so the checks are queued to run inside its
    // modal event loop, where the editor is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto* editor = qobject_cast<TfrmTabela*>(QApplication::activeModalWidget());
        // A failing QVERIFY only returns from the lambda; ran then stays false, and the check
        // after OpenTableEditor fails the test.
        QVERIFY(editor);
        ran = true;
        inside(*editor);
        // Closing ends the modal loop so that OpenTableEditor returns.
        editor->close();
    });
    OpenTableEditor(caption, dataSet);
    QVERIFY(ran);
}

QStringList TestTabelas::columnTitles(const TfrmTabela& editor)
{
    QStringList titles;
    const QAbstractItemModel* model = editor.DBGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    return titles;
}

QStringList TestTabelas::enabledCommands(const TfrmTabela& editor)
{
    QStringList enabled;
    for (QAction* action : editor.ToolBar1->actions()) {
        if (action->isEnabled())
            enabled << action->text();
    }
    return enabled;
}

void TestTabelas::click(TfrmTabela& editor, const char* action)
{
    // Buttons are found by object name, "btn" plus the action name; for example "DataSetLast1"
    // looks up "btnDataSetLast1".
    auto* button = editor.ToolBar1->findChild<QToolButton*>(QStringLiteral("btn") + action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Covers one data set whose fields are built when it opens and one whose fields exist in advance;
// each should show a single column, named by title.
void TestTabelas::closedTableOpensWithItsIdHiddenForGood_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("title");
    QTest::newRow("fields built at opening") << "Psychotherapist"
                                             << "qryTerapeuta"
                                             << "NAME";
    QTest::newRow("fields given in advance") << "Kind of Guidance"
                                             << "qryTipoOrientacao"
                                             << "DESCRIPTION";
}

void TestTabelas::closedTableOpensWithItsIdHiddenForGood()
{
    QFETCH(QString, caption);
    QFETCH(QString, dataSet);
    QFETCH(QString, title);
    // Only two names appear in the data, so any name other than qryTerapeuta selects
    // qryTipoOrientacao.
    ds::DataSet* data = dataSet == "qryTerapeuta" ? &dm->qryTerapeuta : &dm->qryTipoOrientacao;
    direct.execute("INSERT INTO TERAPEUTA (ID, NOME) VALUES (1, 'Helena')");
    direct.execute("INSERT INTO TIPO_ORIENTACAO (ID, DESCRICAO) VALUES (1, 'Limits')");
    // Precondition: the data set is closed, so the editor itself must open it.
    QVERIFY(!data->isActive());
    withEditor(caption, *data, [&](TfrmTabela& editor) {
        QCOMPARE(editor.windowTitle(), caption);
        // A single title means the ID column is not shown.
        QCOMPARE(columnTitles(editor), QStringList{title});
        QCOMPARE(editor.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(editor.size(), QSize(456, 214));
    });
    // The editor leaves the data set open, and ID stays hidden after the editor has gone.
    QVERIFY(data->isActive());
    QVERIFY(!data->fieldByName("ID")->isVisible());
}

void TestTabelas::secondOpeningKeepsTheRowAndThePendingChange()
{
    // Three schools, so moving to the last row makes row index 2 current.
    for (int id : {1, 2, 3})
        direct.execute("INSERT INTO ESCOLA (ID, NOME) VALUES (:ID, :NOME)",
                       {{"ID", id}, {"NOME", QStringLiteral("School %1").arg(id)}});
    withEditor("School", dm->qryEscola, [&](TfrmTabela& editor) {
        click(editor, "DataSetLast1");
        dm->qryEscola.fieldByName("NOME")->setValue("School 3b");
    });
    QCOMPARE(dm->qryEscola.state(), State::Edit); // the close box neither saves nor discards
    // The second opening must not reopen or refetch: row 2 stays current, with its unsaved "School
    // 3b", and the grid follows it.
    withEditor("School", dm->qryEscola, [&](TfrmTabela& editor) {
        QCOMPARE(dm->qryEscola.currentRow(), 2);
        QCOMPARE(dm->qryEscola.fieldByName("NOME")->asString(), QStringLiteral("School 3b"));
        QCOMPARE(editor.DBGrid1->currentIndex().row(), 2);
        // With the last row current and an edit pending, only these commands are enabled.
        QCOMPARE(enabledCommands(editor),
                 (QStringList{"First", "Prior", "Insert", "Delete", "Save", "Cancel"}));
    });
}

void TestTabelas::emptyTableOffersOnlyInsertUntilARowIsStarted()
{
    withEditor("Education", dm->qryInstrucao, [&](TfrmTabela& editor) {
        // On an empty table, Insert is the only command enabled.
        QCOMPARE(enabledCommands(editor), QStringList{"Insert"});
        click(editor, "DataSetInsert1");
        // Once a row is started, Delete, Save and Cancel become enabled, but navigation stays off.
        QCOMPARE(enabledCommands(editor), (QStringList{"Insert", "Delete", "Save", "Cancel"}));
        QVERIFY(dm->qryInstrucao.fieldByName("ID")->isNull()); // numbered only when saved
    });
}

void TestTabelas::refusedSaveIsShownAndTheEditorStaysOpen()
{
    withEditor("Education", dm->qryInstrucao, [&](TfrmTabela& editor) {
        click(editor, "DataSetInsert1");
        // The description is still empty, so the post is refused through the prompt handler rather
        // than by closing the editor.
        click(editor, "DataSetPost1");
        QCOMPARE(m_prompts->shown, QStringList{"Field 'DESCRIPTION' must have a value"});
        QVERIFY(editor.isVisible());
        // The refused row stays in Insert, so the user can finish it.
        QCOMPARE(dm->qryInstrucao.state(), State::Insert);

        dm->qryInstrucao.fieldByName("DESCRICAO")->setValue("Primary");
        click(editor, "DataSetPost1");
        QCOMPARE(dm->qryInstrucao.state(), State::Browse);
    });
    // Checks that the second save reached the database.
    QCOMPARE(scalar("select count(*) from INSTRUCAO where DESCRICAO = 'Primary'"), 1);
}

void TestTabelas::toolbarDeleteDeletesWithoutAsking()
{
    direct.execute("INSERT INTO CARATER (ID, CARATER) VALUES (1, 'Shy')");
    direct.execute("INSERT INTO CARATER (ID, CARATER) VALUES (2, 'Lively')");
    withEditor("Character", dm->qryCarater, [&](TfrmTabela& editor) {
        QCOMPARE(columnTitles(editor), QStringList{"CHARACTER"});
        // Deletes the current row, the first of two; an empty m_prompts->shown afterwards proves
        // that no confirmation was asked.
        click(editor, "DataSetDelete1");
        QCOMPARE(editor.DBGrid1->model()->rowCount(), 1);
    });
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(scalar("select count(*) from CARATER"), 1);
}

void TestTabelas::rowsAreOneLineHigh()
{
    // Twelve rows, enough that visibility can be measured.
    for (int id = 1; id <= 12; ++id)
        direct.execute("INSERT INTO BRINQUEDO (ID, BRINQUEDO) VALUES (:ID, :NOME)",
                       {{"ID", id}, {"NOME", QStringLiteral("Toy %1").arg(id)}});
    withEditor("Toy", dm->qryBrinquedo, [&](TfrmTabela& editor) {
        const dbw::DBGrid* grid = editor.DBGrid1;
        // Row height must stay within the font height plus 6 pixels.
        QVERIFY(grid->rowHeight(0) <= grid->fontMetrics().height() + 6);
        int whole = 0;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            whole += grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0)));
        // Prints the count on failure.
        QVERIFY2(whole > 5, qPrintable(QString::number(whole)));
    });
}

// Esc cancels the row being typed; with nothing pending it closes the editor.
void TestTabelas::escapeTakesBackTheRowThenCloses()
{
    bool closedByEscape = false;
    // This test drives the dialog itself instead of using withEditor, because key clicks need the
    // editor to be the active window.
    QTimer::singleShot(0, this, [&] {
        auto* editor = qobject_cast<TfrmTabela*>(QApplication::activeModalWidget());
        QVERIFY(editor);
        QApplication::setActiveWindow(editor);
        // Without an active window there is no focus widget to receive the Escape key.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        // Falls back to the editor when nothing inside it holds focus.
        const auto focused = [editor] {
            return QApplication::focusWidget() ? QApplication::focusWidget() : editor;
        };
        click(*editor, "DataSetInsert1");
        dm->qryInstrucao.fieldByName("DESCRICAO")->setValue("Primary");
        QTest::keyClick(focused(), Qt::Key_Escape);
        // The first Escape cancels the typed row and leaves the editor open.
        QCOMPARE(dm->qryInstrucao.state(), State::Browse);
        QVERIFY(editor->isVisible());
        QTest::keyClick(focused(), Qt::Key_Escape);
        // Recorded before close(), so the result shows what the second Escape did.
        closedByEscape = !editor->isVisible();
        editor->close();
    });
    OpenTableEditor("Education", dm->qryInstrucao);
    QVERIFY(closedByEscape);
    // The cancelled row was never saved.
    QCOMPARE(scalar("select count(*) from INSTRUCAO"), 0);
}

QTEST_MAIN(TestTabelas)
#include "tst_tabelas.moc"
