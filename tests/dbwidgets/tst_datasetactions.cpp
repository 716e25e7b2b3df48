/*
 * Tests DataSetAction, a command that drives whatever dataset its DataSource holds at the moment.
 * Each test builds one action per kind in kAllKinds over the fixture's source, holding Ana, Bia
 * and Caio. The tests check that: enabled states track the dataset's state and position; switching
 * data source moves that tracking; a trigger runs on the current dataset; failures reach the
 * prompts or an error handler; and delete can ask first. Enabled actions are compared as one
 * string of their texts.
 */
#include "lib/dbwidgets/datasetaction.h"
#include "lib/interaction/prompts.h"
#include "tests/dbwidgets/peoplefixture.h"

#include <QSignalSpy>
#include <QTest>

using dbw::DataSetAction;
using Kind = DataSetAction::Kind;

namespace {

// m_actions follows this order, so tests reach actions by index: 3 Last, 4 Insert, 5 Append, 6
// Delete, 7 Post, 8 Cancel.
const QList<Kind> kAllKinds{Kind::First,  Kind::Prior,  Kind::Next, Kind::Last,  Kind::Insert,
                            Kind::Append, Kind::Delete, Kind::Post, Kind::Cancel};

} // namespace

class TestDataSetActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enabledStateFollowsTheDataSet_data();
    void enabledStateFollowsTheDataSet();
    void switchingTheDataSourceAtRunTime();
    void actionsRunOnTheDataSetOfTheMoment();
    void failuresAreShownOrGoToTheErrorHandler();
    void deleteAsksWhenItHasAQuestion();

private:
    QString enabledKinds() const;

    PeopleFixture m_fx;
    QList<DataSetAction*> m_actions;
};

void TestDataSetActions::initTestCase()
{
    m_fx.createDatabase();
}

void TestDataSetActions::init()
{
    m_fx.reset();
    m_fx.addPerson(1, "Ana");
    m_fx.addPerson(2, "Bia");
    m_fx.addPerson(3, "Caio");
    // The actions are parented to the test object, which lives through every test, so cleanup
    // deletes them itself.
    for (Kind kind : kAllKinds)
        m_actions << new DataSetAction(kind, &m_fx.source(), this);
}

void TestDataSetActions::cleanup()
{
    // Deleting them here, before the next init resets the fixture, leaves no action watching a
    // destroyed source.
    qDeleteAll(m_actions);
    m_actions.clear();
}

// The texts of the enabled actions, in navigator order.
QString TestDataSetActions::enabledKinds() const
{
    QStringList out;
    for (const DataSetAction* a : m_actions)
        if (a->isEnabled())
            out << a->text();
    // If no action is enabled, the result is an empty string.
    return out.join(u' ');
}

void TestDataSetActions::enabledStateFollowsTheDataSet_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("enabled");
    // In these lists, Append shows as "New" and Post as "Save".
    QTest::newRow("closed") << "closed"
                            << "";
    QTest::newRow("first row") << "first"
                               << "Next Last Insert New Delete";
    QTest::newRow("middle row") << "middle"
                                << "First Prior Next Last Insert New Delete";
    QTest::newRow("last row") << "last"
                              << "First Prior Insert New Delete";
    QTest::newRow("editing") << "editing"
                             << "First Prior Next Last Insert New Delete Save Cancel";
    QTest::newRow("new row at the end") << "appending"
                                        << "First Prior Insert New Delete Save Cancel";
    QTest::newRow("empty") << "empty"
                           << "Insert New";
}

void TestDataSetActions::enabledStateFollowsTheDataSet()
{
    QFETCH(QString, situation);
    QFETCH(QString, enabled);
    ds::DataSet& people = m_fx.people();
    if (situation == "empty") {
        // No person has a negative ID, so this select opens an empty dataset.
        people.setSelectSql("select * from PERSON where ID < 0");
        people.open();
    } else if (situation != "closed") {
        people.open();
    }
    if (situation == "middle" || situation == "editing")
        people.next();
    if (situation == "last")
        people.last();
    // Changing a value enters edit mode, which enables Save and Cancel while navigation stays as
    // on the middle row.
    if (situation == "editing")
        people.fieldByName("NAME")->setValue("Bela");
    // The appended row sits at the end, so Next and Last turn off.
    if (situation == "appending")
        people.append();
    QCOMPARE(enabledKinds(), enabled);
}

void TestDataSetActions::switchingTheDataSourceAtRunTime()
{
    std::unique_ptr<ds::DataSet> others = m_fx.makePeople();
    ds::DataSource otherSource(others.get());
    m_fx.people().open();
    m_fx.people().last();
    QCOMPARE(enabledKinds(), QStringLiteral("First Prior Insert New Delete"));

    // After this, the actions follow the other source's dataset, not people.
    for (DataSetAction* a : m_actions)
        a->setDataSource(&otherSource);
    QCOMPARE(enabledKinds(), QString()); // the other dataset is closed
    others->open();
    QCOMPARE(enabledKinds(), QStringLiteral("Next Last Insert New Delete"));
    m_fx.people().first(); // the old one is no longer followed
    QCOMPARE(enabledKinds(), QStringLiteral("Next Last Insert New Delete"));

    otherSource.setDataSet(&m_fx.people()); // nor is a dataset swapped out under the source
    QCOMPARE(enabledKinds(), QStringLiteral("Next Last Insert New Delete"));
    others->last();
    QCOMPARE(enabledKinds(), QStringLiteral("Next Last Insert New Delete"));
}

void TestDataSetActions::actionsRunOnTheDataSetOfTheMoment()
{
    ds::DataSet& people = m_fx.people();
    people.open();
    DataSetAction* last = m_actions[3];
    DataSetAction* insert = m_actions[4];
    DataSetAction* append = m_actions[5];
    DataSetAction* post = m_actions[7];
    DataSetAction* cancel = m_actions[8];
    QSignalSpy done(post, &DataSetAction::executed);

    last->trigger();
    // The three rows are in name order, so Last leaves index 2 current.
    QCOMPARE(people.currentRow(), 2);
    // The inserted row takes index 2 and makes four rows; Cancel then drops it.
    insert->trigger(); // before the current row
    QCOMPARE(people.currentRow(), 2);
    QCOMPARE(people.rowCount(), 4);
    cancel->trigger();
    append->trigger(); // at the end
    QCOMPARE(people.currentRow(), 3);
    people.fieldByName("NAME")->setValue("Ari");
    post->trigger();
    QCOMPARE(done.size(), 1);
    // Ari was appended at the end, yet after the save the names come back in name order.
    QCOMPARE(m_fx.names(people), (QStringList{"Ana", "Ari", "Bia", "Caio"}));
    QVERIFY(!post->isEnabled());
    // A disabled action runs nothing and emits no executed.
    post->trigger(); // disabled: nothing runs
    QCOMPARE(done.size(), 1);
}

void TestDataSetActions::failuresAreShownOrGoToTheErrorHandler()
{
    ds::DataSet& people = m_fx.people();
    people.open();
    people.append();
    // Only PHONE gets a value, so the required NAME makes the save fail.
    people.fieldByName("PHONE")->setValue("1112345678");
    DataSetAction* post = m_actions[7];
    QSignalSpy done(post, &DataSetAction::executed);

    // While this scope lives, it records the prompts the action raises, so the test can read the
    // error.
    prompts::ScriptedScope shown;
    post->trigger(); // no exception leaves the action: the error is shown
    QCOMPARE(shown->errors, QStringList{"Field 'NAME' must have a value"});
    QStringList errors;
    // With a handler set, the error goes to it instead. executed stays silent for both failed
    // saves.
    post->setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    post->trigger();
    QCOMPARE(errors, QStringList{"Field 'NAME' must have a value"});
    QCOMPARE(done.size(), 0);
    QVERIFY(post->isEnabled()); // the row is still being inserted
}

void TestDataSetActions::deleteAsksWhenItHasAQuestion()
{
    ds::DataSet& people = m_fx.people();
    people.open();
    DataSetAction* remove = m_actions[6];
    // Ana is current after open, so she is deleted.
    remove->trigger(); // no question set: deletes at once
    QCOMPARE(m_fx.names(people), (QStringList{"Bia", "Caio"}));

    prompts::ScriptedScope asked;
    // The first answer refuses, so the next delete removes nothing. The second accepts and removes
    // Bia, now current.
    asked->answers = {false, true};
    remove->setConfirmation("Delete session?");
    remove->trigger();
    QCOMPARE(m_fx.names(people), (QStringList{"Bia", "Caio"}));
    remove->trigger();
    QCOMPARE(asked->questions, (QStringList{"Delete session?", "Delete session?"}));
    QCOMPARE(m_fx.names(people), QStringList{"Caio"});
}

QTEST_MAIN(TestDataSetActions)
#include "tst_datasetactions.moc"
