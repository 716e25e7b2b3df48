/*
 * Checks that DBGrid and DataSetModel mirror the people dataset from PeopleFixture. Columns follow
 * the visible fields, and dataset edits reach the model as single row signals. Clicks, keys, focus
 * changes and cell editors drive the dataset, and the grid is put back when the dataset refuses.
 * Before each test, init() resets the fixture to three people and two kinds and installs a fresh
 * ScriptedScope, so prompts answer from a script and record their errors and questions instead of
 * showing dialogs. Tests that click or open editors first show the grid and wait for it to be
 * exposed.
 */
#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/dbgrid.h"
#include "lib/dbwidgets/errors.h"
#include "lib/interaction/prompts.h"
#include "tests/dbwidgets/peoplefixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using State = ds::DataSet::State;

// One private slot per behaviour. Each test builds its own grid, so no grid state carries over
// between tests.
class TestDbGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void columnsAreTheVisibleFieldsUnderTheirLabels();
    void rowChangesReachTheModelOneByOne();
    void rowsNotYetReadAreFetchedByTheView();
    void clickMovesTheDataSetAndARefusedMovePutsTheGridBack();
    void leavingAChangedNewRowForAnotherRowLandsOnTheChosenRow();
    void cellsAreEditedThroughTheFieldsAndLookupsByTheirList();
    void ctrlDeleteAsksFirst_data();
    void ctrlDeleteAsksFirst();
    void untouchedNewRowIsDroppedWhenTheFocusLeaves();
    void columnsFitTheGridAndANewRowStartsAtItsFirstCell();
    void typingOnACellListPicksByAllThatWasTyped_data();
    void typingOnACellListPicksByAllThatWasTyped();

private:
    // Click targets come from the view's own geometry, so they follow whatever column widths the
    // grid chose rather than fixed pixel positions.
    QRect cellRect(const dbw::DBGrid& grid, int row, int column) const
    {
        return grid.visualRect(grid.model()->index(row, column));
    }

    // Shared by every test; its data is rebuilt in init(), and its database is created once in
    // initTestCase().
    PeopleFixture m_fx;
    // Dereferencing gives the scripted prompt state: the errors shown, the questions asked and the
    // queued answers.
    std::unique_ptr<prompts::ScriptedScope> m_prompts;
};

void TestDbGrid::initTestCase()
{
    // Runs once before all tests; init() then refills the tables before each test.
    m_fx.createDatabase();
}

void TestDbGrid::init()
{
    m_fx.reset();
    m_prompts.reset(); // the scope being replaced puts its predecessor back first
    // A new scope per test, so errors and questions recorded by one test never show up in the
    // next.
    m_prompts = std::make_unique<prompts::ScriptedScope>();
    // Later tests rely on this data. Sorted by name the rows are Ana, Bia, Caio. Ana has kind 2
    // and status "S", Bia has kind 1, and Caio has neither a phone nor a kind.
    m_fx.addKind(1, "child");
    m_fx.addKind(2, "parent");
    m_fx.addPerson(1, "Ana", "1134567890", "S", 2);
    m_fx.addPerson(2, "Bia", "34567890", "A", 1);
    m_fx.addPerson(3, "Caio", {}, "F", {});
}

void TestDbGrid::columnsAreTheVisibleFieldsUnderTheirLabels()
{
    // The grid is built before the dataset opens, so its columns must come from the open event,
    // not from construction.
    dbw::DBGrid grid(&m_fx.source());
    m_fx.people().open();
    const QAbstractItemModel* model = grid.model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"NAME", "PHONE", "STATUS", "KIND OF PERSON", "BIRTH"}));
    QCOMPARE(model->rowCount(), 3);
    // Cells show display text, not stored values. Ana's status "S" reads "Suspended", and her KIND
    // 2 reads the lookup text "parent".
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Suspended"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("parent"));
    QVERIFY(grid.columnWidth(0) > grid.columnWidth(2)); // display width 20 against a size of 1

    // Hiding a field in code shows once the grid reads its columns again.
    m_fx.people().fieldByName("PHONE")->setVisible(false);
    grid.refreshColumns();
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("STATUS"));
}

void TestDbGrid::rowChangesReachTheModelOneByOne()
{
    ds::DataSet& people = m_fx.people();
    dbw::DataSetModel model;
    model.setDataSet(&people);
    people.open();
    // Every structural signal is spied on, so the test can prove that single row edits never fall
    // back to a full model reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Reads NAME for every model row, so the visible order can be compared after each step.
    auto column0 = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 0).data().toString();
        return out;
    };

    people.append();
    QCOMPARE(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row. An append after three rows inserts at index
    // 3.
    QCOMPARE(inserted[0][1].toInt(), 3);
    people.fieldByName("NAME")->setValue("Ari");
    QVERIFY(!changed.isEmpty());
    QCOMPARE(column0(), (QStringList{"Ana", "Bia", "Caio", "Ari"}));
    people.post(); // re-sorted: the row moves from the end to second place
    QCOMPARE(moved.size(), 1);
    QCOMPARE(column0(), (QStringList{"Ana", "Ari", "Bia", "Caio"}));

    // Ana, renamed Zeca, sorts from first to last when posted, which is a second rowsMoved signal
    // rather than a reset.
    people.first();
    people.fieldByName("NAME")->setValue("Zeca");
    people.post();
    QCOMPARE(moved.size(), 2);
    QCOMPARE(column0(), (QStringList{"Ari", "Bia", "Caio", "Zeca"}));

    // After the post the current record is still Zeca in its new place, so remove deletes Zeca.
    people.remove();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(column0(), (QStringList{"Ari", "Bia", "Caio"}));
    // Inserting and then cancelling emits one insert and one remove signal, which leaves the rows
    // as they were.
    people.insert();
    people.cancel();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(removed.size(), 2);
    QCOMPARE(column0(), (QStringList{"Ari", "Bia", "Caio"}));
    QCOMPARE(resets.size(), 0);

    // Closing is the only step here that resets the model, which then has no rows.
    people.close();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 0);
}

void TestDbGrid::rowsNotYetReadAreFetchedByTheView()
{
    const auto people = m_fx.makePeople();
    // The first read is limited to two rows ordered by ID, so opening yields Ana and Bia only.
    // Caio is read when the shown view asks for more rows.
    people->setSortFields({"ID"});
    people->setFirstRows("select first 2 * from PERSON order by ID", 2);
    ds::DataSource source(people.get());
    dbw::DBGrid grid(&source);
    people->open();
    QCOMPARE(grid.model()->rowCount(), 2);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTRY_COMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(grid.model()->index(2, 0).data().toString(), QStringLiteral("Caio"));
    // Fetching more rows for the view does not move the dataset's current row.
    QCOMPARE(people->currentRow(), 0);
}

void TestDbGrid::clickMovesTheDataSetAndARefusedMovePutsTheGridBack()
{
    dbw::DBGrid grid(&m_fx.source());
    ds::DataSet& people = m_fx.people();
    people.open();
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    // A click on row 2, column 1 moves the dataset to row 2 and keeps the clicked column as the
    // grid's current cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect(grid, 2, 1).center());
    QCOMPARE(people.currentRow(), 2);
    QCOMPARE(grid.currentIndex(), grid.model()->index(2, 1));

    people.next(); // and the other way round
    people.prior();
    QCOMPARE(grid.currentIndex().row(), 1);

    people.fieldByName("NAME")->clear(); // a row that cannot be saved
    // Leaving an edited row posts it first. The post fails, so the error goes to the prompt scope,
    // the dataset stays on row 1 in Edit, and the grid's current row and selection return to row
    // 1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect(grid, 0, 0).center());
    QCOMPARE((*m_prompts)->errors, QStringList{"Field 'NAME' must have a value"});
    QCOMPARE(people.currentRow(), 1);
    QCOMPARE(people.state(), State::Edit);
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(grid.selectionModel()->selectedIndexes(), (QModelIndexList{grid.model()->index(1, 0)}));

    // Saving from elsewhere puts the grid's focus on the missing field.
    grid.setCurrentIndex(grid.model()->index(1, 2));
    // The failed post raises ds::Error. The grid moves its current cell from column 2 to column 0,
    // the NAME field that failed.
    QVERIFY_THROWS_EXCEPTION(ds::Error, people.post());
    QCOMPARE(grid.currentIndex(), grid.model()->index(1, 0));
}

void TestDbGrid::leavingAChangedNewRowForAnotherRowLandsOnTheChosenRow()
{
    dbw::DBGrid grid(&m_fx.source());
    ds::DataSet& people = m_fx.people();
    people.open();
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The new row is saved and sorted first; the click still lands on "Caio".
    people.append();
    people.fieldByName("NAME")->setValue("Ari");
    // Before the click the rows are Ana, Bia, Caio, Ari, with Ari at row 3. Clicking row 2 posts
    // Ari, who sorts to row 1 and pushes Caio down to row 3. The grid still lands on Caio,
    // following the record rather than the row number clicked.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect(grid, 2, 0).center());
    QCOMPARE(people.fieldByName("NAME")->asString(), QStringLiteral("Caio"));
    QCOMPARE(grid.currentIndex().row(), people.currentRow());

    // An untouched new row is dropped; the click lands on "Ana".
    people.insert();
    QCOMPARE(people.currentRow(), 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect(grid, 0, 0).center());
    // Four rows remain after the saved Ari, so the untouched insert was discarded without any
    // prompt.
    QCOMPARE(people.rowCount(), 4);
    QCOMPARE(people.fieldByName("NAME")->asString(), QStringLiteral("Ana"));
    QCOMPARE(grid.currentIndex().row(), 0);
    QVERIFY((*m_prompts)->errors.isEmpty());
}

void TestDbGrid::cellsAreEditedThroughTheFieldsAndLookupsByTheirList()
{
    dbw::DBGrid grid(&m_fx.source());
    ds::DataSet& people = m_fx.people();
    people.open();
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Editing a cell of another row moves there first, and enters the text through the field.
    QVERIFY(grid.model()->setData(grid.model()->index(1, 2), "discharged"));
    QCOMPARE(people.currentRow(), 1);
    QCOMPARE(people.fieldByName("STATUS")->asString(), QStringLiteral("F"));
    people.post();

    const QModelIndex kindCell = grid.model()->index(1, 3);
    grid.setCurrentIndex(kindCell);
    grid.edit(kindCell);
    // A lookup column edits with a combo box listing both kinds, opened on Bia's current kind.
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("child"));
    combo->setCurrentIndex(1);
    // Setting the index alone does not emit activated, so the user's pick is simulated. The grid
    // then writes the chosen kind's key, 2, into KIND.
    emit combo->activated(1);
    QCOMPARE(people.fieldByName("KIND")->asInteger(), 2);
    QCOMPARE(kindCell.data().toString(), QStringLiteral("parent"));

    // A phone cell edits with the field's mask.
    const QModelIndex phoneCell = grid.model()->index(1, 1);
    grid.setCurrentIndex(phoneCell);
    grid.edit(phoneCell);
    auto* edit = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(edit);
    // The stored eight digits show in the phone mask with the area code left blank.
    QCOMPARE(edit->displayText(), QStringLiteral("(  )3456-7890"));
    edit->selectAll();
    // The old text is cleared and ten digits are typed. Return commits the value, and the field
    // stores digits only, without the mask's separators.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "2198765432");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(people.fieldByName("PHONE")->asString(), QStringLiteral("2198765432"));
    QVERIFY((*m_prompts)->errors.isEmpty());
}

// "answer" is the scripted reply to the confirmation, and "left" lists the names expected
// afterwards. Each run deletes from row 1, Bia.
void TestDbGrid::ctrlDeleteAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes deletes") << true << QStringList{"Ana", "Caio"};
    QTest::newRow("no keeps") << false << QStringList{"Ana", "Bia", "Caio"};
}

void TestDbGrid::ctrlDeleteAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, left);
    dbw::DBGrid grid(&m_fx.source());
    (*m_prompts)->answers = {answer};
    m_fx.people().open();
    m_fx.people().next();
    QTest::keyClick(&grid, Qt::Key_Delete); // alone it does nothing
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    // Only Ctrl+Delete asks, and it asks exactly once.
    QCOMPARE((*m_prompts)->questions, QStringList{"Delete record?"});
    QCOMPARE(m_fx.names(m_fx.people()), left);
    // Refresh rereads the table, so the result is checked as stored in the database, not just in
    // memory.
    m_fx.people().refresh();
    QCOMPARE(m_fx.names(m_fx.people()), left);
}

void TestDbGrid::untouchedNewRowIsDroppedWhenTheFocusLeaves()
{
    // The grid shares a window with a line edit, so focus can really leave it.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new dbw::DBGrid(&m_fx.source());
    auto* elsewhere = new QLineEdit;
    layout->addWidget(grid);
    layout->addWidget(elsewhere);
    ds::DataSet& people = m_fx.people();
    people.open();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());

    people.append();
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 3);
    grid->edit(grid->currentIndex()); // opening a cell editor is not leaving
    QTRY_VERIFY(grid->viewport()->findChild<QLineEdit*>());
    QCOMPARE(people.state(), State::Insert);
    // Moving focus to another widget drops the untouched appended row. The dataset returns to
    // Browse, and both the dataset and the model are back to three rows.
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(people.state(), State::Browse);
    QCOMPARE(people.rowCount(), 3);
    QCOMPARE(grid->model()->rowCount(), 3);

    grid->setFocus();
    people.append();
    people.fieldByName("NAME")->setValue("Dora");
    elsewhere->setFocus(Qt::TabFocusReason);
    QCOMPARE(people.state(), State::Insert); // a touched row stays for the dataset's own rules
    QCOMPARE(people.rowCount(), 4);
}

void TestDbGrid::columnsFitTheGridAndANewRowStartsAtItsFirstCell()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new dbw::DBGrid(&m_fx.source());
    layout->addWidget(grid);
    window.resize(900, 200);
    m_fx.people().open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QAbstractItemModel* model = grid->model();
    // Widths the grid chose at 900 pixels, when every column has room.
    QList<int> wide;
    for (int c = 0; c < model->columnCount(); ++c)
        wide << grid->columnWidth(c);

    // Narrower than the columns want: the widest give way, the narrow ones keep their width.
    window.resize(360, 200);
    // The layout applies the new size asynchronously, so the test waits until the viewport has
    // shrunk.
    QTRY_VERIFY(grid->viewport()->width() < 360);
    int total = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        total += grid->columnWidth(c);
    // The columns' total width never exceeds the viewport, so the grid needs no horizontal scroll.
    QVERIFY2(total <= grid->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(total).arg(grid->viewport()->width())));
    QCOMPARE(grid->columnWidth(2), wide[2]); // STATUS, one character
    QVERIFY(grid->columnWidth(0) < wide[0]);

    // On the last column, a new row: its first cell, nothing scrolled away.
    grid->setFocus();
    // The current cell is on the last column. The checks below show that an append moves to column
    // 0 and scrolls back to the left edge.
    grid->setCurrentIndex(model->index(0, model->columnCount() - 1));
    m_fx.people().append();
    QCOMPARE(grid->currentIndex().row(), m_fx.people().currentRow());
    QCOMPARE(grid->currentIndex().column(), 0);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
}

// "typed" is the text keyed into the list, and "chosen" the item expected. "Ar" must pick Areia
// and "An" must pick Animais, so the match uses everything typed, not just the first letter.
void TestDbGrid::typingOnACellListPicksByAllThatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("Ar") << "Ar"
                        << "Areia";
    QTest::newRow("An") << "An"
                        << "Animais";
    QTest::newRow("p") << "p"
                       << "parent";
}

void TestDbGrid::typingOnACellListPicksByAllThatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    // Two kinds starting with "A" make a one-letter match ambiguous.
    m_fx.addKind(3, "Animais");
    m_fx.addKind(4, "Areia");
    dbw::DBGrid grid(&m_fx.source());
    ds::DataSet& people = m_fx.people();
    people.open();
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    const QModelIndex kindCell = grid.model()->index(2, 3); // Caio, no kind yet
    grid.setFocus();
    grid.setCurrentIndex(kindCell);
    grid.edit(kindCell);
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    // Keys go to the combo itself, not to the grid.
    combo->setFocus();
    QTest::keyClicks(combo, typed);
    QCOMPARE(combo->currentText(), chosen);
    // Return commits the chosen item to the cell, and that commit may be deferred.
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(kindCell.data().toString(), chosen);

    // A birth date cell takes digits alone, as every date box does.
    const QModelIndex bornCell = grid.model()->index(2, 4);
    grid.setCurrentIndex(bornCell);
    grid.edit(bornCell);
    auto* edit = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(edit);
    // With the cursor at the start, the eight digits fill day, month and year in that order,
    // giving 5 June 2015.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "05062015");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(people.fieldByName("BORN")->asDate(), QDate(2015, 6, 5));
    QVERIFY((*m_prompts)->errors.isEmpty());
}

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
