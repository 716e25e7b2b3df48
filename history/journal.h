#pragma once

#include "history/catalogue.h"
#include "history/changevalues.h"
#include "lib/firebird/connection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace history {

enum class Action
{
    Insert,
    Update,
    Delete
};

// One history row: who changed which row, when and from where, and its values before and after.
struct Entry
{
    qint64 id = 0;
    QDateTime when; // the server's time
    QString user;
    QString role;
    QString address;
    QString program;
    qint64 transaction = 0;
    QString table;
    QString key;
    std::optional<int> patient;
    Action action = Action::Insert;
    std::optional<qint64> restoredFrom; // an insert that brought back the row deleted by that entry
    Values summary;                     // the values that tell what the record is, as it is now
    bool valuesRead = false;            // before and after are read (Journal::readValues)
    Values before;                      // a delete: every value; a change: the changed ones
    Values after;                       // an insert: every value given; a change: the changed ones

    // The values that tell what the record is (the row as inserted or deleted, else the change).
    const Values& known() const { return action == Action::Delete ? before : after; }
};

// A column of a change, before and after (an insert has no before, a delete no after).
struct FieldChange
{
    QString column;
    std::optional<QString> before;
    std::optional<QString> after;
};
QList<FieldChange> changesOf(const Entry& entry);

// "Changed", "Added", "Deleted", "Brought back".
QString actionWords(const Entry& entry);
// "MARIA (LUDORA_THERAPIST) from 192.168.0.7, /opt/ludora/bin/ludora".
QString whoWords(const Entry& entry);

// A row of a patient that was deleted and not brought back since, with the rows deleted with it (a
// session's toys).
struct DeletedRecord
{
    Entry entry;
    QList<Entry> parts;
    QString words; // "Session of 12/03/2024 (with 2 toys)"
};

// What a restore did, in the user's words.
struct Restored
{
    QString message;
    int patient = 0;
};

// The history of changes as the database keeps it: reading a record's or a patient's history, listing
// the rows deleted, and bringing them back. A patient's history follows the patient across a change
// of number and across its own deletion and return, and never takes in the rows of an earlier patient
// that had the same number. Failures throw ds::Error in the user's words or fb::Error with the server's.
class Journal
{
public:
    // `readsEverything`: the server's administrator reads the history table itself; every other
    // account reads through the view that shows what its role may read.
    Journal(fb::Connection& c, bool readsEverything);
    // The same on an attachment of its own.
    Journal(std::unique_ptr<fb::Connection> owned, bool readsEverything);
    ~Journal();
    Journal(Journal&&) noexcept;

    // Newest first. Without `values`, only what tells who did what to which record (quick to read in
    // bulk): readValues() reads an entry's values when they are shown.
    QList<Entry> recordHistory(const QString& table, const QString& key, bool values = true);
    QList<Entry> patientHistory(int patient, bool values = true);
    void readValues(Entry& entry);
    // The key of a table's row as the history writes it, from the row's values by column.
    QString keyOf(const QString& table, const std::function<QVariant(const QString& column)>& value);
    // The words of the record each entry is about, from what the entries tell of it.
    static QHash<qint64, QString> recordWordsOf(const QList<Entry>& entries);

    // The patient's rows deleted and not brought back, newest first.
    QList<DeletedRecord> deletedRecords(int patient);
    // Patients deleted and not brought back, newest first.
    QList<DeletedRecord> deletedPatients();

    // Puts a deleted row of the patient back as it was (a session with its toys), in one transaction,
    // under its own number when that is free, else a new one (and the message says so). Refuses a row
    // that is not this patient's, already back, or whose patient or session is gone.
    Restored restore(qint64 deletion, int patient);
    // Puts a deleted patient back with every row deleted with it or in the run of deletions just before
    // it, in one transaction. Needs the rights to write every table (an administrator's attachment).
    Restored restorePatient(qint64 deletion);

private:
    struct Segment;
    QList<Entry> select(const QString& where, const fb::Params& params, bool values = true);
    QList<Entry> walk(QList<Segment> segments, bool values = true);
    const TableShape& shape(const QString& table);
    QList<DeletedRecord> deletedIn(const QList<Entry>& history);
    QList<Entry> deletionRun(const Entry& patientDeletion);
    struct Plan;
    void planRow(Plan& plan, const Entry& entry, int patient);
    QString put(Plan& plan);

    std::unique_ptr<fb::Connection> m_owned;
    fb::Connection* m_c;
    QString m_source;
    QHash<QString, TableShape> m_shapes;
};

} // namespace history
