/*
 * Tests the ds layer (Database, Sequence, DataSet and DataSource) against a temporary Firebird
 * database built from kTestSchema. Each test gets a fresh ds::Database and a Sequence on generator
 * G, which init resets to 1000. DataSets are built through items() and kinds(). m_direct, a
 * separate fb::Connection, seeds rows, reads back what was stored, and changes rows behind a
 * dataset's back to act as another workstation. The checks cover sort order, scroll reactions,
 * saving or dropping a row on leaving it, numbering, lazy reading of memos and partial rows,
 * conflict detection, lookups, parameters, reopening and connection handling.
 */
#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/dataset/datasource.h"
#include "lib/dataset/error.h"
#include "lib/firebird/error.h"
#include "tests/support/tempdatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using ds::DataSet;
using ds::FieldDef;
using ds::FieldType;

namespace {

// ITEM has a column of every field type the tests use, KIND is the lookup target, and
// WITH_DEFAULTS mixes server defaults with a column that has none. The script runs once for the
// whole run, so init clears the rows instead of recreating the tables.
const char* kTestSchema = R"(
CREATE GENERATOR G;
CREATE TABLE KIND (ID INTEGER NOT NULL PRIMARY KEY, LABEL VARCHAR(20) NOT NULL);
CREATE TABLE ITEM (
    ID INTEGER NOT NULL PRIMARY KEY,
    NAME VARCHAR(30),
    BORN DATE,
    AT_TIME TIME,
    KIND INTEGER REFERENCES KIND (ID),
    NOTE BLOB SUB_TYPE TEXT
);
CREATE TABLE WITH_DEFAULTS (
    ID INTEGER NOT NULL PRIMARY KEY,
    MADE DATE DEFAULT CURRENT_DATE,
    MARK VARCHAR(3) DEFAULT 'new',
    PLAIN VARCHAR(3)
);
)";

// Insert, modify and delete statements, in that order. Modify and delete find the row by :OLD_ID,
// the key as it was read, so changing ID still updates the right row.
const ds::WriteStatements kItemWrite{
    "INSERT INTO ITEM (ID, NAME, BORN, AT_TIME, KIND, NOTE) VALUES (:ID, :NAME, :BORN, :AT_TIME, :KIND, "
    ":NOTE)",
    "UPDATE ITEM SET ID = :ID, NAME = :NAME, BORN = :BORN, AT_TIME = :AT_TIME, KIND = :KIND, NOTE = :NOTE "
    "WHERE ID = :OLD_ID",
    "DELETE FROM ITEM WHERE ID = :OLD_ID"};

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textOrder_data();
    void textOrder();
    void emptyValuesFirstAcrossKeys();
    void moveReactionsRunInOrder();
    void leavingARow_data();
    void leavingARow();
    void resortAfterSaveKeepsSavedRowCurrent();
    void equalKeysKeepTheirPlace();
    void saveDrawsNumberOnceAndChecksRequired();
    void beforePostMayDropTheRow();
    void modifyUsesOldKey();
    void memosAreReadWhenNeeded();
    void rowsReadInPart();
    void firstRowsFirst();
    void refusedWriteLeavesRowUnsaved();
    void rowChangedElsewhereIsNotOverwritten_data();
    void rowChangedElsewhereIsNotOverwritten();
    void deleteRunsReactionsAndMayBeRefused();
    void lookupFields();
    void parametersAndReopen();
    void reopenInPlace_data();
    void reopenInPlace();
    void editingAnEmptyDataSetStartsANewRow();
    void databaseDefaultsFillNewRows();
    void fieldsBuiltFromTheTable();
    void locate_data();
    void locate();
    void closeSavesPendingAndDisconnectDropsWhatFails();
    void connectingAhead();
    void dataSourceFollowsItsDataSet();

private:
    DataSet& items(bool sorted = true);
    DataSet& kinds();
    void addItem(int id, const QVariant& name, const QVariant& born = {}, const QVariant& time = {},
                 const QVariant& kind = {});
    QStringList names(DataSet& d);

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<ds::Database> m_database;
    std::unique_ptr<ds::Sequence> m_sequence;
    std::unique_ptr<DataSet> m_kinds;
    std::unique_ptr<DataSet> m_items;
    // A separate connection, attached once in initTestCase, that bypasses the ds layer both to
    // seed rows and to inspect or alter them.
    fb::Connection m_direct;
};

void TestDataSet::initTestCase()
{
    // One temporary database for the whole run, with its schema applied through the direct
    // connection.
    m_db = std::make_unique<TempDatabase>(TempDatabase::Schema::Empty);
    m_direct.attach(m_db->connectString(), TempDatabase::login());
    m_direct.executeScript(kTestSchema);
}

void TestDataSet::init()
{
    m_direct.execute("DELETE FROM ITEM");
    m_direct.execute("DELETE FROM KIND");
    m_direct.execute("DELETE FROM WITH_DEFAULTS");
    m_direct.execute("SET GENERATOR G TO 1000"); // above every number the tests type
    // A new ds::Database for each test, so connection state and hooks set by one test, such as
    // beforeConnect, don't carry over.
    m_database = std::make_unique<ds::Database>();
    m_database->setDatabaseName(m_db->connectString());
    m_database->setLogin(TempDatabase::login());
    m_sequence = std::make_unique<ds::Sequence>(*m_database, "G");
}

void TestDataSet::cleanup()
{
    // Datasets go first, then the sequence, then the database that both of them were built on.
    m_items.reset();
    m_kinds.reset();
    m_sequence.reset();
    m_database.reset();
}

DataSet& TestDataSet::kinds()
{
    // Each call replaces the previous kinds dataset. No fields are declared here, so they are
    // built from the table when it opens.
    m_kinds = std::make_unique<DataSet>("kinds", *m_database);
    m_kinds->setSelectSql("select * from KIND");
    m_kinds->setSortFields({"LABEL"});
    m_kinds->setWriteStatements({"INSERT INTO KIND (ID, LABEL) VALUES (:ID, :LABEL)",
                                 "UPDATE KIND SET LABEL = :LABEL WHERE ID = :OLD_ID",
                                 "DELETE FROM KIND WHERE ID = :OLD_ID"});
    return *m_kinds;
}

DataSet& TestDataSet::items(bool sorted)
{
    // Each call replaces the previous items dataset. NAME is required and its errors use the label
    // "NAME OF ITEM", and KIND is hidden. With sorted false, the test sets its own sort.
    m_items = std::make_unique<DataSet>("items", *m_database);
    DataSet& d = *m_items;
    d.setSelectSql("select * from ITEM");
    d.setWriteStatements(kItemWrite);
    d.addFields({
        FieldDef{.name = "ID", .type = FieldType::Integer, .required = true},
        FieldDef{.name = "NAME",
                 .type = FieldType::Text,
                 .size = 30,
                 .required = true,
                 .displayLabel = "NAME OF ITEM"},
        FieldDef{.name = "BORN", .type = FieldType::Date},
        FieldDef{.name = "AT_TIME", .type = FieldType::Time},
        FieldDef{.name = "KIND", .type = FieldType::Integer, .visible = false},
        FieldDef{.name = "NOTE", .type = FieldType::Memo},
    });
    if (sorted)
        d.setSortFields({"NAME"});
    // New rows draw their ID from generator G through this sequence.
    d.setSequence(m_sequence.get());
    return d;
}

void TestDataSet::addItem(int id, const QVariant& name, const QVariant& born, const QVariant& time,
                          const QVariant& kind)
{
    // Arguments left at their defaults store NULL, and NOTE is never set here.
    m_direct.execute("INSERT INTO ITEM (ID, NAME, BORN, AT_TIME, KIND) VALUES (:ID, :NAME, :BORN, :T, :KIND)",
                     {{"ID", id}, {"NAME", name}, {"BORN", born}, {"T", time}, {"KIND", kind}});
}

QStringList TestDataSet::names(DataSet& d)
{
    QStringList out;
    // Reads NAME by row index, which leaves the current row where it is. firstRowsFirst checks the
    // current row right after calling this.
    const ds::Field* f = d.fieldByName("NAME");
    for (int r = 0; r < d.rowCount(); ++r)
        out << f->displayText(r);
    return out;
}

void TestDataSet::textOrder_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("listed");
    // The expected orders follow language-aware collation: letters come first, and case and
    // accents only break ties.
    QTest::newRow("letters before case")
        << QStringList{"Zeca", "ana", "Bruno"} << QStringList{"ana", "Bruno", "Zeca"};
    QTest::newRow("accents by language") << QStringList{"Otávio", "Álvaro", "Alvaro", "Beto"}
                                         << QStringList{"Alvaro", "Álvaro", "Beto", "Otávio"};
    QTest::newRow("case is secondary")
        << QStringList{"Bob", "bob", "Bobby"} << QStringList{"bob", "Bob", "Bobby"};
    QTest::newRow("empty first") << QStringList{"b", "", "a"} << QStringList{"", "a", "b"};
}

void TestDataSet::textOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, listed);
    for (int i = 0; i < stored.size(); ++i)
        addItem(i + 1, stored[i].isEmpty() ? QVariant() : QVariant(stored[i]));
    DataSet& d = items();
    d.open();
    QCOMPARE(names(d), listed);
    // After open, the first row in sort order is current.
    QCOMPARE(d.currentRow(), 0);
}

void TestDataSet::emptyValuesFirstAcrossKeys()
{
    addItem(1, "late", QDate(2020, 1, 2), QTime(10, 0));
    addItem(2, "no time", QDate(2020, 1, 2), QVariant());
    addItem(3, "early", QDate(2020, 1, 2), QTime(9, 0));
    addItem(4, "no date", QVariant(), QTime(8, 0));
    addItem(5, "day before", QDate(2020, 1, 1), QTime(23, 0));
    DataSet& d = items();
    // Sorted by BORN, then by AT_TIME. The NULL date goes first even though its time (8:00) is the
    // earliest. On the day shared by three rows, the NULL time goes before 9:00 and 10:00.
    d.setSortFields({"BORN", "AT_TIME"});
    d.open();
    QCOMPARE(names(d), (QStringList{"no date", "day before", "no time", "early", "late"}));
}

void TestDataSet::moveReactionsRunInOrder()
{
    addItem(1, "a");
    addItem(2, "b");
    DataSet& d = items();
    QStringList log;
    // Builds a reaction that logs its own name together with the current row at the moment it
    // fires.
    auto note = [&](const char* what) {
        return [&log, what](DataSet& s) { log << QString("%1@%2").arg(what).arg(s.currentRow()); };
    };
    d.beforeScroll = note("before");
    d.afterScroll = note("after");
    d.afterOpen = note("open");
    d.beforeInsert = note("beforeInsert");
    d.afterInsert = [&](DataSet& s) { log << QString("afterInsert@%1").arg(s.currentRow()); };

    d.open();
    QCOMPARE(log, (QStringList{"open@0", "after@0"}));
    log.clear();
    d.next();
    d.next(); // already last: no move
    QCOMPARE(log, (QStringList{"before@0", "after@1"}));
    log.clear();
    // append fires beforeInsert and beforeScroll while row 1 is still current, then afterInsert
    // and afterScroll on the new row at index 2, the end of the list.
    d.append();
    QCOMPARE(log, (QStringList{"beforeInsert@1", "before@1", "afterInsert@2", "after@2"}));
    log.clear();
    d.cancel(); // a new row dropped is a move
    QCOMPARE(log, (QStringList{"before@2", "after@1"}));
    QCOMPARE(d.rowCount(), 2);
    log.clear();
    // first() moves from row 1 to row 0, logging two entries. Renaming 'a' to 'c' then sorts the
    // row after 'b', so the post leaves row 0 and arrives at row 1, for four entries in all.
    d.first();
    d.fieldByName("NAME")->setValue("c");
    d.post(); // the re-sort leaves and re-enters the saved row
    QCOMPARE(log, (QStringList{"before@1", "after@0", "before@0", "after@1"}));
}

void TestDataSet::leavingARow_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("setValue");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QStringList>("stored");
    // Each case leaves a row pending (new or edited, with or without a value) and then moves with
    // first(). The last two columns give the row count after the move and the names stored.
    QTest::newRow("new row with a value is saved") << true << true << 3 << QStringList{"a", "b", "n"};
    QTest::newRow("untouched new row is dropped") << true << false << 2 << QStringList{"a", "b"};
    QTest::newRow("edited row is saved") << false << true << 2 << QStringList{"b", "n"};
    QTest::newRow("edit without change is left") << false << false << 2 << QStringList{"a", "b"};
}

void TestDataSet::leavingARow()
{
    QFETCH(bool, insert);
    QFETCH(bool, setValue);
    QFETCH(int, rowsAfter);
    QFETCH(QStringList, stored);
    addItem(1, "a");
    addItem(2, "b");
    DataSet& d = items();
    d.open();
    if (insert)
        d.append();
    else
        d.edit();
    if (setValue)
        d.fieldByName("NAME")->setValue("n");
    // Moving away saves a pending row that has a change. An untouched new row is dropped, and an
    // unchanged edit is simply left. In every case the dataset ends in Browse.
    d.first();
    QCOMPARE(d.state(), DataSet::State::Browse);
    QCOMPARE(d.rowCount(), rowsAfter);
    QStringList inDb;
    for (const auto& row : m_direct.select("select NAME from ITEM order by NAME").rows)
        inDb << row[0].toString();
    QCOMPARE(inDb, stored);
}

void TestDataSet::resortAfterSaveKeepsSavedRowCurrent()
{
    addItem(1, "b");
    addItem(2, "d");
    DataSet& d = items();
    // rowMoved is expected once for the first post, as the re-sort carries the new row 'c' from
    // the end to index 1 and keeps it current.
    QSignalSpy moved(&d, &DataSet::rowMoved);
    d.open();
    d.append();
    d.fieldByName("NAME")->setValue("c");
    d.post();
    QCOMPARE(names(d), (QStringList{"b", "c", "d"}));
    QCOMPARE(d.currentRow(), 1);
    QCOMPARE(d.fieldByName("NAME")->asString(), "c");
    QCOMPARE(moved.count(), 1);
    // setValue on a browsing row starts an edit by itself. Renaming the row to 'a' then moves it
    // to index 0.
    d.fieldByName("NAME")->setValue("a");
    d.post();
    QCOMPARE(names(d), (QStringList{"a", "b", "d"}));
    QCOMPARE(d.currentRow(), 0);
}

void TestDataSet::equalKeysKeepTheirPlace()
{
    addItem(1, "same");
    addItem(2, "same");
    DataSet& d = items(false);
    d.setSortFields({"NAME"});
    d.open();
    d.append();
    d.fieldByName("NAME")->setValue("same");
    d.post();
    QCOMPARE(d.currentRow(), 2); // after its equals, as a stable sort of the appended row
    d.moveTo(0);
    // Changing a field that isn't a sort key, on the first of three equal rows, keeps it at index
    // 0, so a tie does not move on re-sort.
    d.fieldByName("BORN")->setValue(QDate(2000, 1, 1));
    d.post();
    QCOMPARE(d.currentRow(), 0);
}

void TestDataSet::saveDrawsNumberOnceAndChecksRequired()
{
    DataSet& d = items();
    // focusFieldRequested carries the field that failed the required check, so a form can put the
    // cursor there.
    QSignalSpy focus(&d, &DataSet::focusFieldRequested);
    d.open();
    d.append();
    d.fieldByName("BORN")->setValue(QDate(2001, 2, 3));
    try {
        // This failing post has already drawn 1001 for ID. The row stays in Insert with its
        // values, and the retry reuses that number, so G ends at 1001 and not 1002.
        d.post();
        QFAIL("saved without a name");
    } catch (const ds::Error& e) {
        QCOMPARE(e.message(), "Field 'NAME OF ITEM' must have a value");
    }
    QCOMPARE(focus.count(), 1);
    QCOMPARE(focus.at(0).at(0).value<ds::Field*>()->fieldName(), "NAME");
    QCOMPARE(d.state(), DataSet::State::Insert);
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1001);
    QCOMPARE(d.fieldByName("BORN")->asDate(), QDate(2001, 2, 3));
    d.fieldByName("NAME")->setValue("x");
    d.post();
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1001);
    QCOMPARE(m_direct.select("select GEN_ID(G, 0) from RDB$DATABASE").rows[0][0].toInt(), 1001);

    // An existing row whose number was erased gets a new one.
    d.fieldByName("ID")->clear();
    d.post();
    // Posting with ID cleared draws the next number, 1002, and the update still finds the row by
    // its old key 1001.
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1002);
    QCOMPARE(m_direct.select("select ID from ITEM").rows[0][0].toInt(), 1002);
}

void TestDataSet::beforePostMayDropTheRow()
{
    DataSet& d = items();
    // A new row with neither a name nor a date is cancelled from inside beforePost. post then ends
    // in Browse with nothing saved and no number drawn, so G stays at 1000.
    d.beforePost = [](DataSet& s) {
        if (s.state() == DataSet::State::Insert && s.fieldByName("NAME")->isNull() &&
            s.fieldByName("BORN")->isNull())
            s.cancel();
    };
    d.open();
    d.append();
    d.fieldByName("KIND")->setValue(QVariant()); // touched, but nothing visible filled
    d.post();
    QCOMPARE(d.state(), DataSet::State::Browse);
    QCOMPARE(d.rowCount(), 0);
    QCOMPARE(m_direct.select("select GEN_ID(G, 0) from RDB$DATABASE").rows[0][0].toInt(), 1000);
}

void TestDataSet::memosAreReadWhenNeeded()
{
    // A 100000-character note with accented letters and typographic quotes, compared whole after
    // each round trip.
    QString note;
    while (note.size() < 100000)
        note += QStringLiteral("Brincou de casinha; ação, reação e um “fim” difícil. ");
    note.truncate(100000);
    addItem(1, "a");
    addItem(2, "b");
    m_direct.execute("UPDATE ITEM SET NOTE = :NOTE WHERE ID = 1", {{"NOTE", note}});
    m_direct.execute("UPDATE ITEM SET NOTE = 'second' WHERE ID = 2");
    DataSet& d = items();
    d.open();
    ds::Field* text = d.fieldByName("NOTE");
    // Read when first needed, as stored then; here for a row read without moving, as a report reads it.
    m_direct.execute("UPDATE ITEM SET NOTE = 'second, changed' WHERE ID = 2");
    QCOMPARE(text->value(1).toString(), "second, changed");

    // Saving a row whose note was never shown writes the whole note back.
    d.fieldByName("NAME")->setValue("a2");
    d.post();
    QCOMPARE(m_direct.select("select NOTE from ITEM where ID = 1").rows[0][0].toString(), note);
    QCOMPARE(text->value().toString(), note);

    // A note typed before the stored one is read keeps the typed text.
    d.refresh();
    text->setValue("typed");
    QCOMPARE(text->oldValue().toString(), note);
    QCOMPARE(text->value().toString(), "typed");
    d.post();
    QCOMPARE(m_direct.select("select NOTE from ITEM where ID = 1").rows[0][0].toString(), "typed");

    // The other way round: the stored note read while another field is edited shows in the edit.
    d.refresh();
    d.fieldByName("NAME")->setValue("a3");
    QCOMPARE(text->oldValue().toString(), "typed");
    QCOMPARE(text->value().toString(), "typed");
}

void TestDataSet::rowsReadInPart()
{
    addItem(1, "b", QDate(2001, 1, 1));
    addItem(2, QVariant(), QDate(2002, 2, 2));
    addItem(3, "a", QDate(2003, 3, 3), QTime(9, 30));
    addItem(4, "d", QDate(2004, 4, 4));
    DataSet& d = items();
    // The listing query reads only ID and NAME for every row. The second query, keyed by :ID,
    // reads a whole row when its other values are needed.
    d.setPartialRows("select ID, NAME from ITEM", "select * from ITEM where ID = :ID");
    d.open();
    // The NULL name of ID 2 lists first. That row is current after open and is read whole at once.
    QCOMPARE(names(d), (QStringList{"", "a", "b", "d"}));
    QCOMPARE(d.fieldByName("ID")->asInteger(), 2);
    QCOMPARE(d.fieldByName("BORN")->asDate(), QDate(2002, 2, 2)); // the current row is whole
    // Another row's other values are read when first needed, as stored then.
    m_direct.execute("UPDATE ITEM SET BORN = '2011-01-01' WHERE ID = 1");
    QCOMPARE(d.fieldByName("BORN")->value(2).toDate(), QDate(2011, 1, 1));

    // A save writes the row whole, values never shown included, and re-sorts it among the listed rows.
    d.moveTo(1);
    d.fieldByName("NAME")->setValue("c");
    d.post();
    QCOMPARE(names(d), (QStringList{"", "b", "c", "d"}));
    // Row 1 was 'a' (ID 3). Renamed 'c', it sorts between 'b' and 'd' and lands at index 2, still
    // current.
    QCOMPARE(d.currentRow(), 2);
    const auto stored = m_direct.select("select NAME, BORN, AT_TIME from ITEM where ID = 3").rows[0];
    QCOMPARE(stored[0].toString(), "c");
    QCOMPARE(stored[1].toDate(), QDate(2003, 3, 3));
    QCOMPARE(stored[2].toTime(), QTime(9, 30));
    // locate moves the current row to the one named 'b', which is ID 1.
    QVERIFY(d.locate("NAME", "b"));
    QCOMPARE(d.fieldByName("ID")->asInteger(), 1);

    // A row deleted elsewhere before the rest of it was read shows nothing more, and cannot be saved.
    m_direct.execute("DELETE FROM ITEM WHERE ID = 4");
    d.last();
    QCOMPARE(d.fieldByName("NAME")->asString(), "d");
    QVERIFY(d.fieldByName("BORN")->isNull());
    d.fieldByName("NAME")->setValue("gone");
    // Saving the vanished row fails with a ds::Error.
    QVERIFY_THROWS_EXCEPTION(ds::Error, d.post());
}

void TestDataSet::firstRowsFirst()
{
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (1, 'one')");
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (2, 'two')");
    for (int i = 1; i <= 5; ++i)
        addItem(i, QStringLiteral("n%1").arg(i), QDate(2020, 1, i * 2), QVariant(), i == 5 ? 2 : 1);
    DataSet& d = items(false);
    d.setSelectSql("select * from ITEM where KIND = :KIND order by BORN");
    // The quick query returns the first 2 rows. The full select reads the rest only when a move or
    // a save needs them.
    d.setFirstRows("select first 2 * from ITEM where KIND = :KIND order by BORN", 2);
    d.setSortFields({"BORN"});
    d.setParam("KIND", 1);
    d.open();
    d.setParam("KIND", 2); // not reopened: the rows still to read are those of kind 1
    QVERIFY(!d.hasReadAll());
    QVERIFY(!d.isLast());
    // n2 is the second of the two first rows, so the next move needs the rest.
    d.next();
    QCOMPARE(d.fieldByName("NAME")->asString(), "n2");
    QVERIFY(!d.hasReadAll());

    // Filed elsewhere meanwhile, before the current row: the current row stays current.
    m_direct.execute("INSERT INTO ITEM (ID, NAME, BORN, KIND) VALUES (9, 'early', '2019-01-01', 1)");
    // Moving past the first rows reads the rest with the full query. 'early', inserted meanwhile,
    // now sorts first and shifts indexes by one, yet next still lands on the row after n2, which
    // is n3.
    d.next();
    QVERIFY(d.hasReadAll());
    QCOMPARE(names(d), (QStringList{"early", "n1", "n2", "n3", "n4"}));
    QCOMPARE(d.fieldByName("NAME")->asString(), "n3");
    d.last();
    QVERIFY(d.isLast());

    // A save among rows only partly read re-sorts the row among all of them.
    d.setParam("KIND", 1);
    d.refresh();
    QCOMPARE(d.fieldByName("NAME")->asString(), "early");
    d.fieldByName("BORN")->setValue(QDate(2021, 1, 1));
    // Five names after the post show that the remaining rows were read, so that the saved row
    // could be placed last at index 4.
    d.post();
    QCOMPARE(names(d), (QStringList{"n1", "n2", "n3", "n4", "early"}));
    QCOMPARE(d.currentRow(), 4);
}

void TestDataSet::modifyUsesOldKey()
{
    addItem(5, "five");
    DataSet& d = items();
    d.open();
    // oldValue keeps 5 until the post, whose update runs with OLD_ID 5. Afterwards 50 is the old
    // key, so the next update finds the row.
    d.fieldByName("ID")->setValue(50);
    QCOMPARE(d.fieldByName("ID")->oldValue().toInt(), 5);
    d.post();
    QCOMPARE(d.fieldByName("ID")->oldValue().toInt(), 50);
    d.fieldByName("NAME")->setValue("fifty");
    d.post();
    const auto rows = m_direct.select("select ID, NAME from ITEM").rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 50);
    QCOMPARE(rows[0][1].toString(), "fifty");
}

void TestDataSet::refusedWriteLeavesRowUnsaved()
{
    addItem(1, "one");
    DataSet& d = items();
    d.open();
    d.append();
    // ID 1 is already taken, so the server rejects the insert as a duplicate key.
    d.fieldByName("ID")->setValue(1);
    d.fieldByName("NAME")->setValue("dup");
    try {
        d.post();
        QFAIL("a taken number was saved");
    } catch (const ds::DatabaseError& e) {
        // In the user's words, with the server's own text kept as the detail.
        QCOMPARE(e.kind(), fb::ErrorKind::DuplicateKey);
        QCOMPARE(e.message(), "This number is already in use by another record.");
        QVERIFY2(e.detail().contains("PRIMARY or UNIQUE KEY"), qPrintable(e.detail()));
    }
    QCOMPARE(d.state(), DataSet::State::Insert);
    QCOMPARE(d.fieldByName("NAME")->asString(), "dup");
    QVERIFY_THROWS_EXCEPTION(ds::DatabaseError, d.first()); // leaving tries to save again
    // cancel drops the unsaved row and makes the stored row current again.
    d.cancel();
    QCOMPARE(d.rowCount(), 1);
    QCOMPARE(d.fieldByName("NAME")->asString(), "one");
}

void TestDataSet::rowChangedElsewhereIsNotOverwritten_data()
{
    // What another workstation did after this one read the row, and what this one then does.
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");
    const QString changed = "This record was changed at another workstation since you opened it.";
    const QString deleted = "This record was deleted at another workstation since you opened it.";
    QTest::newRow("another column changed") << "UPDATE ITEM SET BORN = '2001-01-01'" << false
                                            << changed + " What you typed is kept on the screen."
                                            << "one";
    QTest::newRow("the notes changed") << "UPDATE ITEM SET NOTE = 'their notes'" << false
                                       << changed + " What you typed is kept on the screen."
                                       << "one";
    // A null QString for the stored name means the row is gone. The test also uses it to expect
    // rowDeleted().
    QTest::newRow("the row deleted") << "DELETE FROM ITEM" << false
                                     << deleted + " What you typed is kept on the screen." << QString();
    // Deleting a row that another workstation changed is refused with the plain message, since
    // there is no typed text to keep.
    QTest::newRow("delete after a change")
        << "UPDATE ITEM SET NAME = 'theirs'" << true << changed << "theirs";
    // Nothing is done elsewhere, so the post succeeds and no message is expected.
    QTest::newRow("saved again unchanged elsewhere") << QString() << false << QString() << "mine";
}

void TestDataSet::rowChangedElsewhereIsNotOverwritten()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, deleting);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    addItem(1, "one");
    // The note has a stored value before the dataset reads the row, and the "the notes changed"
    // case then alters it.
    m_direct.execute("UPDATE ITEM SET NOTE = 'my notes'");
    DataSet& d = items();
    d.open();
    if (!elsewhere.isEmpty())
        m_direct.execute(elsewhere);
    try {
        if (deleting) {
            d.remove();
        } else {
            d.fieldByName("NAME")->setValue("mine");
            d.post();
        }
        // Reaching this point without an exception is right only where no message is expected.
        QVERIFY2(message.isEmpty(), "a row changed elsewhere was overwritten");
    } catch (const ds::ConflictError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.rowDeleted(), storedName.isNull());
        if (!deleting) {
            QCOMPARE(d.state(), DataSet::State::Edit); // what was typed stays
            QCOMPARE(d.fieldByName("NAME")->asString(), "mine");
        }
    }
    const auto rows = m_direct.select("select NAME from ITEM").rows;
    // An empty result is compared as a null QString, which matches the "the row deleted" case.
    QCOMPARE(rows.isEmpty() ? QString() : rows[0][0].toString(), storedName);
    if (!message.isEmpty() && !storedName.isNull()) {
        d.reloadKeepingRow(); // what the user is offered: the row as stored now
        QCOMPARE(d.state(), DataSet::State::Browse);
        QCOMPARE(d.fieldByName("NAME")->asString(), storedName);
    }
}

void TestDataSet::deleteRunsReactionsAndMayBeRefused()
{
    addItem(1, "a");
    addItem(2, "b");
    DataSet& d = items();
    bool allow = false;
    // Throwing ds::Abort from beforeDelete refuses the delete: remove rethrows it and both rows
    // stay.
    d.beforeDelete = [&](DataSet&) {
        if (!allow)
            throw ds::Abort();
    };
    QStringList log;
    d.afterScroll = [&](DataSet& s) { log << s.fieldByName("NAME")->asString(); };
    d.open();
    d.last();
    log.clear();
    QVERIFY_THROWS_EXCEPTION(ds::Abort, d.remove());
    QCOMPARE(d.rowCount(), 2);
    allow = true;
    d.remove();
    // Deleting 'b', the last row, leaves 'a' current, and afterScroll logs it.
    QCOMPARE(log, QStringList{"a"});
    QCOMPARE(m_direct.select("select count(*) from ITEM").rows[0][0].toInt(), 1);
    // A new unsaved row is only dropped.
    d.append();
    d.remove();
    QCOMPARE(d.rowCount(), 1);
    QCOMPARE(m_direct.select("select count(*) from ITEM").rows[0][0].toInt(), 1);
}

void TestDataSet::lookupFields()
{
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (10, 'toy')");
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (20, 'game')");
    addItem(1, "ball", {}, {}, 10);
    DataSet& k = kinds();
    DataSet& d = items();
    // KindLabel is computed by looking KIND up among k's rows by ID and showing LABEL. Setting it
    // writes the matching ID back into KIND.
    ds::Field* label = d.addField(FieldDef{.name = "KindLabel",
                                           .type = FieldType::Text,
                                           .size = 20,
                                           .lookupDataSet = &k,
                                           .lookupKeyField = "ID",
                                           .lookupResultField = "LABEL",
                                           .keyField = "KIND"});
    QVERIFY(!k.isActive());
    d.open();
    // Opening d opens its lookup dataset too.
    QVERIFY(k.isActive());
    QCOMPARE(label->asString(), "toy");
    QSignalSpy changed(&d, &DataSet::fieldChanged);
    d.fieldByName("KIND")->setValue(20);
    QCOMPARE(label->asString(), "game");
    QVERIFY(changed.count() >= 2); // the key and the lookup
    label->setValue("toy");
    QCOMPARE(d.fieldByName("KIND")->asInteger(), 10);
    // A label with no matching row in k is refused.
    QVERIFY_THROWS_EXCEPTION(ds::Error, label->setValue("nothing"));
    // A null label clears the key field.
    label->setValue(QVariant());
    QVERIFY(d.fieldByName("KIND")->isNull());
    // Computed from the lookup's rows as they are now.
    d.cancel();
    k.locate("ID", 10);
    k.fieldByName("LABEL")->setValue("plaything");
    k.post();
    QCOMPARE(label->asString(), "plaything");
}

void TestDataSet::parametersAndReopen()
{
    addItem(1, "a", {}, {}, QVariant());
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (1, 'k')");
    addItem(2, "b", {}, {}, 1);
    addItem(3, "c", {}, {}, 1);
    DataSet d("byKind", *m_database);
    // Parameter names are found outside quoted text and regardless of case. ':KIND' in quotes is
    // not a parameter, and :kind is the same name as :KIND, so only KIND is listed.
    d.setSelectSql("select * from ITEM where KIND = :KIND and NAME <> ':KIND' and (:KIND > 0 or :kind < 0)");
    QCOMPARE(d.paramNames(), QStringList{"KIND"});
    d.open(); // a parameter never set is null: no rows
    QCOMPARE(d.rowCount(), 0);
    QCOMPARE(d.currentRow(), -1);
    d.close();
    // setParam matches the name regardless of case, so "kind" sets KIND and two rows are read.
    d.setParam("kind", 1);
    d.open();
    QCOMPARE(d.rowCount(), 2);
}

void TestDataSet::reopenInPlace_data()
{
    QTest::addColumn<QString>("selectSql");
    QTest::addColumn<bool>("readFails");
    QTest::newRow("new rows") << "select * from ITEM where KIND = :KIND" << false;
    // The server refuses the read (a division by zero in the second read's rows): nothing of the rows read
    // before may stay on show.
    QTest::newRow("failed read") << "select ID, NAME, BORN, AT_TIME, KIND, NOTE from ITEM where KIND = :KIND "
                                    "and 1 / (KIND - 2) <> 0"
                                 << true;
}

// Reading the rows again for another parameter: observers see one change from the rows before to the rows
// after (no closed dataset in between, whose controls would show empty first); a failed read leaves it
// closed and says so.
void TestDataSet::reopenInPlace()
{
    QFETCH(QString, selectSql);
    QFETCH(bool, readFails);
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (1, 'k')");
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (2, 'l')");
    addItem(1, "a", {}, {}, 1);
    addItem(2, "b", {}, {}, 2);
    DataSet& d = items();
    d.setSelectSql(selectSql);
    d.setParam("KIND", 1);
    d.open();
    QCOMPARE(d.fieldByName("NAME")->asString(), "a");
    QList<DataSet::State> states;
    connect(&d, &DataSet::stateChanged, this, [&](DataSet::State s) { states << s; });
    int resets = 0;
    connect(&d, &DataSet::reset, this, [&] { ++resets; });
    d.setParam("KIND", 2);
    if (readFails) {
        QVERIFY_THROWS_EXCEPTION(std::exception, d.reopen());
        QVERIFY(!d.isActive());
        QCOMPARE(states.last(), DataSet::State::Inactive);
        QCOMPARE(d.rowsRead(), 0);
        return;
    }
    d.reopen();
    QCOMPARE(states, QList<DataSet::State>{DataSet::State::Browse});
    QCOMPARE(resets, 1);
    QCOMPARE(d.rowCount(), 1);
    QCOMPARE(d.fieldByName("NAME")->asString(), "b");
}

void TestDataSet::editingAnEmptyDataSetStartsANewRow()
{
    DataSet& d = items();
    // afterInsert fills the date each time a new row is started.
    d.afterInsert = [](DataSet& s) { s.fieldByName("BORN")->setValue(QDate(2020, 5, 6)); };
    d.open();
    // Typing into an open dataset with no rows starts a new row by itself, which runs afterInsert
    // first.
    d.fieldByName("NAME")->setValue("typed");
    QCOMPARE(d.state(), DataSet::State::Insert);
    QCOMPARE(d.fieldByName("BORN")->asDate(), QDate(2020, 5, 6));
    d.post();
    QCOMPARE(m_direct.select("select count(*) from ITEM").rows[0][0].toInt(), 1);
}

void TestDataSet::databaseDefaultsFillNewRows()
{
    DataSet d("defaults", *m_database);
    d.setSelectSql("select * from WITH_DEFAULTS");
    d.open();
    d.append();
    // On append, the new row is filled with the server defaults, CURRENT_DATE and 'new'. PLAIN has
    // no default and stays NULL.
    QCOMPARE(d.fieldByName("MADE")->asDate(), QDate::currentDate());
    QCOMPARE(d.fieldByName("MARK")->asString(), "new");
    QVERIFY(d.fieldByName("PLAIN")->isNull());
    QVERIFY(!d.isModified()); // a default is not a change of the user's
}

void TestDataSet::fieldsBuiltFromTheTable()
{
    DataSet d("built", *m_database);
    d.setSelectSql("select * from KIND");
    // afterOpen runs after the fields are built from the table, so it can adjust their labels.
    d.afterOpen = [](DataSet& s) { s.fieldByName("LABEL")->setDisplayLabel("KIND"); };
    d.open();
    QCOMPARE(d.fieldCount(), 2);
    const ds::Field* label = d.fieldByName("LABEL");
    // Size and required come from the column definition, VARCHAR(20) NOT NULL.
    QCOMPARE(label->size(), 20);
    QVERIFY(label->isRequired());
    QCOMPARE(label->displayLabel(), "KIND");
    QCOMPARE(d.fieldByName("ID")->type(), FieldType::Integer);
    d.close();
    m_direct.execute("ALTER TABLE KIND ADD EXTRA VARCHAR(7)");
    m_database->disconnect();
    // Reopened after the table change and a disconnect, the dataset builds three fields, with
    // EXTRA sized 7 and not required.
    d.open();
    QCOMPARE(d.fieldCount(), 3);
    QCOMPARE(d.fieldByName("EXTRA")->size(), 7);
    QVERIFY(!d.fieldByName("EXTRA")->isRequired());
    d.close();
    m_database->disconnect();
    // The column is dropped again, so later tests see KIND as kTestSchema declares it.
    m_direct.execute("ALTER TABLE KIND DROP EXTRA");
}

void TestDataSet::locate_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "Maria" << false << false << "Maria";
    // An empty found means no match is expected. locate then returns false and leaves the current
    // row on the first name in sort order.
    QTest::newRow("case differs") << "maria" << false << false << "";
    QTest::newRow("case ignored") << "maria" << true << false << "Maria";
    // A partial match is a prefix. Two names start with "Mar", and the first of them in sort order
    // is found.
    QTest::newRow("partial") << "Mar" << false << true << "Marcos";
    QTest::newRow("partial, case ignored") << "mari" << true << true << "Maria";
}

void TestDataSet::locate()
{
    QFETCH(QString, wanted);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(QString, found);
    addItem(1, "Ana");
    addItem(2, "Marcos");
    addItem(3, "Maria");
    DataSet& d = items();
    d.open();
    const bool ok = d.locate("NAME", wanted, caseInsensitive, partial);
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(d.fieldByName("NAME")->asString(), found.isEmpty() ? QString("Ana") : found);
}

void TestDataSet::connectingAhead()
{
    addItem(1, "a");
    int before = 0, after = 0, refused = 0;
    QString password = QStringLiteral("not the password");
    // beforeConnect sets the login at each attempt, so a password changed between attempts takes
    // effect.
    m_database->beforeConnect = [&](ds::Database& db) {
        ++before;
        db.setLogin({TempDatabase::login().user, password});
    };
    m_database->afterConnect = [&](ds::Database&) { ++after; };
    m_database->connectFailed = [&](const fb::Error&) { ++refused; };
    QSignalSpy connected(m_database.get(), &ds::Database::connected);

    // A refused login made ahead surfaces at the first use, with the server's error; the next use tries
    // again from the start.
    m_database->connectAhead();
    QVERIFY(!m_database->isConnected());
    DataSet& d = items();
    // The open surfaces the failure of the attempt made ahead. connectFailed runs once and
    // afterConnect never does.
    QVERIFY_THROWS_EXCEPTION(fb::Error, d.open());
    QCOMPARE(refused, 1);
    QCOMPARE(after, 0);
    password = TempDatabase::login().password;
    // The second attempt runs beforeConnect again, bringing the count to 2, this time with the
    // right password.
    m_database->connectAhead();
    QCOMPARE(before, 2);
    d.open();
    QVERIFY(m_database->isConnected());
    QCOMPARE(names(d), QStringList{"a"});
    QCOMPARE(after, 1);
    QCOMPARE(connected.count(), 1);
    m_database->connectAhead(); // connected: nothing to do
    QCOMPARE(before, 2);

    // Disconnecting while attaching ahead leaves nothing attached.
    m_database->disconnect();
    m_database->connectAhead();
    m_database->disconnect();
    QVERIFY(!m_database->isConnected());
    QCOMPARE(after, 1);
}

void TestDataSet::closeSavesPendingAndDisconnectDropsWhatFails()
{
    addItem(1, "a");
    DataSet& first = kinds();
    DataSet& second = items();
    DataSet third("third", *m_database);
    third.setSelectSql("select * from ITEM");
    third.setWriteStatements(kItemWrite);
    for (DataSet* d : {&first, &second, &third})
        d->beforeClose = [](DataSet& s) { s.savePending(); };
    QStringList closed;
    for (DataSet* d : {&first, &second, &third})
        d->afterClose = [&closed](DataSet& s) { closed << s.name(); };

    second.open();
    second.append(); // a new row without its required name: cannot be saved
    second.fieldByName("BORN")->setValue(QDate(2000, 1, 1));
    QVERIFY_THROWS_EXCEPTION(ds::Error, second.close());
    QVERIFY(second.isActive());

    third.open();
    // setValue starts an edit on third, and the disconnect saves it through beforeClose.
    third.fieldByName("NAME")->setValue("saved at disconnect");
    m_database->disconnect();
    QVERIFY(!m_database->isConnected());
    QVERIFY(!second.isActive() && !third.isActive());
    QCOMPARE(closed, (QStringList{"third"})); // kinds was never open; the failed close is forced silently
    const auto rows = m_direct.select("select NAME from ITEM").rows;
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toString(), "saved at disconnect");
}

void TestDataSet::dataSourceFollowsItsDataSet()
{
    addItem(1, "a");
    DataSet& d = items();
    ds::DataSource source;
    QSignalSpy states(&source, &ds::DataSource::stateChanged);
    QSignalSpy data(&source, &ds::DataSource::dataChanged);
    // The source relays the dataset's state and data signals. Open and then an edit give at least
    // three of each.
    source.setDataSet(&d);
    d.open();
    d.fieldByName("NAME")->setValue("b");
    QCOMPARE(source.state(), DataSet::State::Edit);
    QVERIFY(states.count() >= 3);
    QVERIFY(data.count() >= 3);
    // Once detached, the source relays nothing: the cancel below changes the dataset's state, but
    // no signal comes through.
    source.setDataSet(nullptr);
    states.clear();
    d.cancel();
    QCOMPARE(states.count(), 0);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
