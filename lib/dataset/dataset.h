#pragma once

#include "lib/dataset/dberror.h"
#include "lib/dataset/field.h"
#include "lib/firebird/connection.h"
#include "lib/firebird/resultset.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Params;
}

namespace ds {

class Database;
class DataSource;
class Sequence;

// The write companion of a dataset: one statement each to insert, modify and delete a row. A parameter
// named after a field takes the row's current value, the same name prefixed OLD_ the value as last read
// or written.
struct WriteStatements
{
    QString insertSql;
    QString modifySql;
    QString deleteSql;
};

// Rows of one select statement held in memory, with a current row, browse/edit/insert states and the
// common record rules:
//  - opening connects the database first, binds the fields (lookup datasets are opened in field order)
//    and presents the rows in the sort order, compared in the program; memo and binary values of a
//    table with a primary key stay on the server until something reads them (a control, a report, a
//    save), then they are read once and kept;
//  - every change of the current row (opening with rows, moves, a new row, cancelling a new row,
//    deleting, the re-sort after a save) runs the before/after scroll reactions, the opening only the
//    after one; leaving a row being edited or inserted saves it if any field was set, else drops a new
//    row or leaves an edited one as it was;
//  - saving runs: before-post, ID from the generator when empty, the required check, the insert or
//    modify statement, the re-sort; a failure leaves the row unsaved with its values;
//  - closing saves a pending row through the before-close reaction;
//  - a save cut off by a broken link keeps the row as typed; since the server may have committed it
//    before the link broke, the next save first looks for the row as written (by its key and every
//    value) and, when it is there, goes on from it (a new row becomes an edit of it), never writing it
//    twice.
// Datasets differ by configuration and by the reactions assigned below, never by subclassing.
class DataSet : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    Q_ENUM(State)

    using Reaction = std::function<void(DataSet&)>;

    DataSet(const QString& name, Database& database, QObject* parent = nullptr);
    ~DataSet() override;

    // Configuration
    const QString& name() const { return m_name; }
    Database& database() const { return m_database; }
    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return m_selectSql; }
    // Rows read in part, for a long list: opening runs `listSql` instead of the select statement, whose
    // columns (fields: the key, and what the list shows, sorts by or is searched by) every row keeps; a
    // row's other values are read by `rowSql`, whose parameters are named after fields of the list, the
    // first time any of them is needed (the row becoming current at the latest), and kept.
    void setPartialRows(const QString& listSql, const QString& rowSql);
    bool isPartial() const { return !m_listSql.isEmpty(); }
    // The first rows first, for a list seen from its start: opening runs `firstSql`, which gives at most
    // `count` of the select statement's first rows in the sort order (same parameters), and the select
    // statement itself only once more is needed: a move past them, the count of rows, a search, a new
    // row, an edit, a deletion. The rows then read take the place of the first ones, each row known by
    // the key of the delete statement (its OLD_ parameters), the current row staying current.
    void setFirstRows(const QString& firstSql, int count);
    bool hasReadAll() const { return m_allRead; }
    // Reads every row where only the first ones were read.
    void readAll();
    void setWriteStatements(const WriteStatements& statements) { m_write = statements; }
    // A modify or delete finds its row only as it was read, refusing one changed elsewhere since (on by
    // default). Off only where a benchmark measures what that costs.
    void setConflictCheck(bool on) { m_conflictCheck = on; }
    const WriteStatements& writeStatements() const { return m_write; }
    void setSortFields(const QStringList& fields) { m_sortFields = fields; }
    const QStringList& sortFields() const { return m_sortFields; }
    // The fields that find a row (the OLD_ parameters of the delete statement).
    QStringList keyFields() const;
    void setSequence(Sequence* sequence) { m_sequence = sequence; }
    Sequence* sequence() const { return m_sequence; }
    // Fixed fields, created now and kept across openings. A dataset without fixed fields builds them
    // from the select's columns at every opening (size and required flag from the table).
    Field* addField(const FieldDef& def);
    void addFields(const QVector<FieldDef>& defs);

    // Parameters of the select statement (null until set).
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const { return m_paramNames; }

    // Reactions
    Reaction beforeOpen, afterOpen, beforeClose, afterClose;
    Reaction beforeInsert, afterInsert, beforeEdit, beforePost, beforeDelete;
    Reaction beforeScroll, afterScroll;
    // The data module's words for a write the server refused (general words where it has none).
    ErrorWording errorWording;

    // Fields
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index) const { return m_fields[size_t(index)].get(); }
    Field* findField(const QString& name) const;
    Field* fieldByName(const QString& name) const; // throws when missing

    // State
    State state() const { return m_state; }
    bool isActive() const { return m_state != State::Inactive; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    // A row being inserted holds more than what it started with (its defaults and after-insert values).
    bool isNewRowChanged() const { return m_state == State::Insert && m_buffer != m_newRowStart; }
    int rowCount() const; // reads all rows first
    int rowsRead() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int currentRow() const { return m_current; }
    bool isFirst() const { return m_current <= 0; }
    bool isLast() const { return m_allRead && m_current >= int(m_rows.size()) - 1; }
    // A dataset that holds at most one row (a key of its own parameters): a row can be added only while
    // it is empty and not already adding one.
    void setSingleRow(bool single) { m_singleRow = single; }
    // Memos read with their rows, for a dataset whose every row is shown at once (a report); by default
    // a memo is read when first needed.
    void setMemosReadWithRows(bool withRows) { m_blobs = withRows ? fb::Blobs::Read : fb::Blobs::Deferred; }
    bool canAddRow() const { return isActive() && !(m_singleRow && (!isEmpty() || isEditing())); }

    // Operations; failures throw ds::Error or fb::Error, deliberate stops ds::Abort.
    void open();
    // Reads the rows again with the parameters as they are now. Controls see one change, from the rows
    // before to the rows after, not a closed dataset in between; a failed read leaves it closed.
    void reopen();
    void close();
    void refresh(); // close and open, keeping nothing
    // Drops a pending change and reads the rows again, staying on the same row (by its ID) where it is
    // still there: what the user sees after another workstation changed it.
    void reloadKeepingRow();
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);
    // Moves to the first row whose field equals the value; text compared as the options say.
    bool locate(const QString& fieldName, const QVariant& value, bool caseInsensitive = false,
                bool partial = false);
    void append();
    void insert(); // a new row before the current one
    void edit();
    void post();
    void cancel();
    void remove();
    // Saves a pending row (the common before-close reaction, and before leaving a row).
    void savePending();
    // Leaves the current row: saves it if set, else drops a new row or ends the edit.
    void checkBrowseMode();

    // Row access without moving
    QVariant value(int row, int fieldIndex) const;
    QVariant oldValue(int fieldIndex) const;

    // Used by Field
    void setFieldValue(Field& field, const QVariant& value);
    QVariant lookupValue(const Field& field, int row) const;

    // A row being edited or inserted as it stands, to be kept outside the program and put back later.
    // `asRead` holds an edited row's values as it was read: its save still requires the table to hold
    // them. `params` are the select's parameters the rows were read with.
    struct Pending
    {
        State state = State::Inactive;
        QVariantMap params;
        QVariantMap values;
        QVariantMap asRead;
    };
    // The current row while editing or inserting (memos read in); state Inactive when there is none.
    Pending pending() const;
    // Puts a row back in Edit or Insert state. An edited row is found by its key as read (an Error when
    // it is no longer there) and keeps the values it was read with, so that its save refuses a row
    // changed elsewhere meanwhile; a new row starts as any new row does, then takes the values.
    void restore(const Pending& row);

    // Closes the dataset without the before-close reaction, losing a pending row (disconnect).
    void forceClose();

    // Data sources linked to this dataset: asked for the controls' unwritten text before every save.
    void attachSource(DataSource* source);
    void detachSource(DataSource* source);

signals:
    void stateChanged(ds::DataSet::State state);
    // The current row moved or its values changed.
    void currentChanged(int row);
    void fieldChanged(ds::Field* field);
    // Structure of the row list, for views: reset covers opening, closing and re-reading.
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void aboutToMoveRow(int from, int to);
    void rowMoved(int from, int to);
    void rowChanged(int row);
    // The record rules want the user's attention on this field (a required value is missing).
    void focusFieldRequested(ds::Field* field);

private:
    void requireRoomForRow() const;
    void readRows();
    // The before-close reaction, unless a close is already under way (then false).
    bool runBeforeClose();
    void finishClose();
    fb::RowSink::Layout bindFields(const QVector<fb::Column>& columns);
    // The field of each column (-1: none); throws when a data field has no column.
    QVector<int> fieldPlaces(const QVector<fb::Column>& columns) const;
    // Reads the rest of a row read in part.
    void loadRow(int row) const;
    // A row's value of a field as held, whether the row is whole or in part.
    const QVariant& cell(const QVector<QVariant>& row, int fieldIndex) const;
    void setState(State state);
    void scrollTo(int row);
    void newRow(int at);
    void dropNewRow();
    void checkRequired();
    void writeRow();
    qint64 executeWrite(const QString& sql, const fb::Params& params, WriteOperation op);
    QString unchangedSinceRead(const QString& sql) const;
    void refuseConflict(const QString& sql, const fb::Params& params, WriteOperation op);
    // The count of the table's rows the WHERE of `sql` (a modify or delete) finds; empty when it has none.
    QString countSql(const QString& sql) const;
    // After a save whose outcome a broken link left unknown: takes the row as saved when the database
    // holds it as written.
    void settleUnsureWrite();
    void resortCurrent();
    void sortAll();
    void sortRows(QVector<QVector<QVariant>>& rows) const;
    int compareRows(const QVector<QVariant>& a, const QVector<QVariant>& b) const;
    void requireActive() const;
    // The value as read or last written, a blob left on the server read in first.
    const QVariant& storedValue(int row, int fieldIndex) const;
    // The current row's value while editing, a blob left on the server read in first.
    const QVariant& bufferValue(int fieldIndex) const;
    void loadBufferBlobs();
    // Reads the current row's memos still on the server as they were read; false when one of them is no
    // longer what the row held then (changed or deleted at another workstation).
    bool loadStoredBlobsAsRead() const;
    // The same before a modify or delete: a memo changed since it was read refuses the write as any
    // change made elsewhere does.
    void readBlobsAsRead(WriteOperation op);
    void applyColumnDefaults(QVector<QVariant>& row);

    QString m_name;
    Database& m_database;
    QString m_selectSql;
    QStringList m_paramNames;
    QHash<QString, QVariant> m_params;
    WriteStatements m_write;
    QStringList m_sortFields;
    Sequence* m_sequence = nullptr;
    bool m_fixedFields = false;
    std::vector<std::unique_ptr<Field>> m_fields;
    QString m_listSql;
    QString m_rowSql;
    QVector<int> m_listSlot; // place of each field in a row read in part, -1: not in the list
    QString m_firstSql;
    int m_firstCount = 0;
    bool m_allRead = true;
    QHash<QString, QVariant> m_openParams; // the parameters the rows were read with
    QString m_table;                       // the table the rows come from, for column defaults

    // Values as last read or written, and the current row while editing or inserting. A blob left on the
    // server stands in them as an fb::BlobRef until read; reading it replaces the reference, never a
    // value typed since.
    mutable QVector<QVector<QVariant>> m_rows;
    mutable QVector<QVariant> m_buffer;
    int m_current = -1;
    bool m_singleRow = false;
    fb::Blobs m_blobs = fb::Blobs::Deferred;
    bool m_conflictCheck = true;
    QVector<QVariant> m_newRowStart; // the row being inserted, as it started
    QVector<QVariant> m_unsureWrite; // the row as last written when the link broke meanwhile
    State m_state = State::Inactive;
    bool m_modified = false;
    bool m_closing = false;
    QList<DataSource*> m_sources;
    QHash<QString, QString> m_columnDefaults; // loaded on the first new row after opening
    bool m_columnDefaultsLoaded = false;

    friend class Field;
};

} // namespace ds
