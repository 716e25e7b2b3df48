/*
 * Builds a temporary database and the datasets a people page would use over it. createDatabase
 * makes the generator and tables once through a direct connection. reset, run before each test,
 * empties the tables and rebuilds, in order, a Database, a Sequence over generator G, a kinds
 * dataset, and a people dataset with a DataSource on top. The people dataset looks up its kind
 * label in the kinds dataset, and both take new IDs from the shared sequence. addKind and
 * addPerson write straight to the tables through the direct connection, bypassing the datasets.
 */
#include "tests/dbwidgets/peoplefixture.h"

using ds::FieldDef;
using ds::FieldType;

namespace {

const char* kSchema = R"(
CREATE GENERATOR G;
CREATE TABLE KIND (ID INTEGER NOT NULL PRIMARY KEY, LABEL VARCHAR(20) NOT NULL);
CREATE TABLE PERSON (
    ID INTEGER NOT NULL PRIMARY KEY,
    NAME VARCHAR(30),
    PHONE VARCHAR(12),
    STATUS CHAR(1),
    KIND INTEGER,
    BORN DATE,
    NOTES BLOB SUB_TYPE TEXT
);
)";

// These are parallel lists: the code at an index is what STATUS stores and the text at the same
// index is what it shows. So "S" reads as "Suspended".
const QStringList kStatusCodes{"A", "S", "F"};
const QStringList kStatusTexts{"Active", "Suspended", "Discharged"};

} // namespace

void PeopleFixture::createDatabase()
{
    // The database starts with no schema; kSchema then adds the generator and both tables.
    m_db = std::make_unique<TempDatabase>(TempDatabase::Schema::Empty);
    m_direct.attach(m_db->connectString(), TempDatabase::login());
    m_direct.executeScript(kSchema);
}

void PeopleFixture::reset()
{
    // Holders go first: the source refers to people, people to kinds, and every dataset to the
    // database and sequence. In this order, nothing is destroyed while an object still alive
    // refers to it.
    m_source.reset();
    m_people.reset();
    m_kinds.reset();
    m_sequence.reset();
    m_database.reset();
    m_direct.execute("DELETE FROM PERSON");
    m_direct.execute("DELETE FROM KIND");
    // Every test thus starts with the generator at the same value, above the small IDs the tests
    // insert by hand.
    m_direct.execute("SET GENERATOR G TO 1000");

    m_database = std::make_unique<ds::Database>();
    m_database->setDatabaseName(m_db->connectString());
    m_database->setLogin(TempDatabase::login());
    m_sequence = std::make_unique<ds::Sequence>(*m_database, "G");

    // kinds must be rebuilt before makePeople, because the KindLabel lookup keeps a pointer to it.
    m_kinds = std::make_unique<ds::DataSet>("kinds", *m_database);
    m_kinds->setSelectSql("select * from KIND order by ID");
    m_kinds->addFields({FieldDef{.name = "ID", .type = FieldType::Integer, .required = true},
                        FieldDef{.name = "LABEL", .type = FieldType::Text, .size = 20, .required = true}});
    // The statements are insert, update and delete. Update and delete find the row by :OLD_ID,
    // while the new values come from the field parameters.
    m_kinds->setWriteStatements({"INSERT INTO KIND (ID, LABEL) VALUES (:ID, :LABEL)",
                                 "UPDATE KIND SET LABEL = :LABEL WHERE ID = :OLD_ID",
                                 "DELETE FROM KIND WHERE ID = :OLD_ID"});
    m_kinds->setSequence(m_sequence.get());

    // makePeople relies on m_database, m_kinds and m_sequence already being rebuilt, so it is
    // called only after them.
    m_people = makePeople();
    m_source = std::make_unique<ds::DataSource>(m_people.get());
}

std::unique_ptr<ds::DataSet> PeopleFixture::makePeople()
{
    auto people = std::make_unique<ds::DataSet>("people", *m_database);
    people->setSelectSql("select * from PERSON");
    people->addFields({
        FieldDef{.name = "ID", .type = FieldType::Integer, .required = true, .visible = false},
        FieldDef{.name = "NAME", .type = FieldType::Text, .size = 30, .required = true, .displayWidth = 20},
        FieldDef{.name = "PHONE", .type = FieldType::Text, .size = 12, .editMask = "!\\(99\\)0009-0000;0; "},
        FieldDef{.name = "STATUS", .type = FieldType::Text, .size = 1},
        FieldDef{.name = "KIND", .type = FieldType::Integer, .visible = false},
        FieldDef{.name = "KindLabel",
                 .type = FieldType::Text,
                 .size = 20,
                 .displayLabel = "KIND OF PERSON",
                 .lookupDataSet = m_kinds.get(),
                 .lookupKeyField = "ID",
                 .lookupResultField = "LABEL",
                 .keyField = "KIND"},
        FieldDef{.name = "BORN", .type = FieldType::Date, .displayLabel = "BIRTH"},
        FieldDef{.name = "NOTES", .type = FieldType::Memo, .visible = false},
    });
    ds::Field* status = people->fieldByName("STATUS");
    status->onGetText = [](const ds::Field& f, int row) {
        // A stored code not in the list gives index -1, and the code is then shown unchanged.
        const int i = int(kStatusCodes.indexOf(f.value(row).toString()));
        return i < 0 ? f.value(row).toString() : kStatusTexts[i];
    };
    // Words are matched without regard to case, so "discharged" stores "F"; any other text is
    // stored as typed.
    status->onSetText = [](ds::Field& f, const QString& text) {
        for (int i = 0; i < kStatusTexts.size(); ++i)
            if (kStatusTexts[i].compare(text, Qt::CaseInsensitive) == 0)
                return f.setValue(kStatusCodes[i]);
        f.setValue(text);
    };
    // Rows are kept in NAME order, which names() and the tests' expected lists rely on.
    people->setSortFields({"NAME"});
    people->setSequence(m_sequence.get());
    people->setWriteStatements(
        {"INSERT INTO PERSON (ID, NAME, PHONE, STATUS, KIND, BORN, NOTES) "
         "VALUES (:ID, :NAME, :PHONE, :STATUS, :KIND, :BORN, :NOTES)",
         "UPDATE PERSON SET NAME = :NAME, PHONE = :PHONE, STATUS = :STATUS, KIND = :KIND, BORN = :BORN, "
         "NOTES = :NOTES WHERE ID = :OLD_ID",
         "DELETE FROM PERSON WHERE ID = :OLD_ID"});
    return people;
}

void PeopleFixture::addKind(int id, const QString& label)
{
    m_direct.execute("INSERT INTO KIND (ID, LABEL) VALUES (:ID, :LABEL)", {{"ID", id}, {"LABEL", label}});
}

void PeopleFixture::addPerson(int id, const QString& name, const QVariant& phone, const QVariant& status,
                              const QVariant& kind)
{
    // BORN stays empty. NOTES gets "notes of" plus the name, which the memo test reads back.
    m_direct.execute("INSERT INTO PERSON (ID, NAME, PHONE, STATUS, KIND, NOTES) "
                     "VALUES (:ID, :NAME, :PHONE, :STATUS, :KIND, :NOTES)",
                     {{"ID", id},
                      {"NAME", name},
                      {"PHONE", phone},
                      {"STATUS", status},
                      {"KIND", kind},
                      {"NOTES", QStringLiteral("notes of %1").arg(name)}});
}

QStringList PeopleFixture::names(const ds::DataSet& people) const
{
    QStringList out;
    const ds::Field* f = people.fieldByName("NAME");
    // Collects NAME's shown text for each row in the dataset's current order.
    for (int r = 0; r < people.rowCount(); ++r)
        out << f->displayText(r);
    return out;
}
