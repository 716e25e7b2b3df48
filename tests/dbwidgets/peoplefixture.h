#pragma once

#include "lib/dataset/database.h"
#include "lib/dataset/dataset.h"
#include "lib/dataset/datasource.h"
#include "tests/support/tempdatabase.h"

#include <memory>

// A small database of people and kinds of people, with the datasets a page of the program would
// have over them: people sorted by name, with a phone mask, a status shown as words, a lookup of the
// kind, a date and notes.
class PeopleFixture
{
public:
    // Once per test program: the database and its tables.
    void createDatabase();
    // Before each test: empty tables and fresh, closed datasets.
    void reset();

    void addKind(int id, const QString& label);
    void addPerson(int id, const QString& name, const QVariant& phone = {}, const QVariant& status = {},
                   const QVariant& kind = {});

    ds::DataSet& kinds() { return *m_kinds; }
    ds::DataSet& people() { return *m_people; }
    ds::DataSource& source() { return *m_source; }
    // Another dataset of the same people, to point controls at.
    std::unique_ptr<ds::DataSet> makePeople();
    QStringList names(const ds::DataSet& people) const;

private:
    std::unique_ptr<TempDatabase> m_db;
    fb::Connection m_direct;
    std::unique_ptr<ds::Database> m_database;
    std::unique_ptr<ds::Sequence> m_sequence;
    std::unique_ptr<ds::DataSet> m_kinds;
    std::unique_ptr<ds::DataSet> m_people;
    std::unique_ptr<ds::DataSource> m_source;
};
