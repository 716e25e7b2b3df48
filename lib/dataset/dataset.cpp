/*
 * Holds the rows a select returns through the Database's connection, a current row and, while a
 * row is edited or new, a separate edit buffer. Opening sends the select through a FetchedRows
 * sink whose layout bindFields chooses, then sorts the rows and shows the first. In partial mode
 * only list columns are read; loadRow then fetches each whole row when it is first needed. In
 * first-rows mode only a prefix is read; readAll later merges in the rest. Posting writes the
 * buffer with the insert or modify SQL, guarded against changes made by others, then moves the row
 * to its sort position; blob references are replaced by their text only when they are read.
 */
#include "lib/dataset/dataset.h"

#include "lib/dataset/database.h"
#include "lib/dataset/datasource.h"
#include "lib/dataset/error.h"
#include "lib/dataset/values.h"
#include "lib/firebird/blobref.h"
#include "lib/firebird/namedparams.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace ds {

namespace {

// Puts each fetched value straight into its place in the row.
class FetchedRows : public fb::RowSink
{
public:
    // The layout callback decides where each result column lands in a stored row: bindFields when
    // opening, fieldPlaces when reading the rest or one whole row.
    explicit FetchedRows(std::function<Layout(const QVector<fb::Column>&)> layout)
        : m_layout(std::move(layout))
    {
    }

    // Called once with the result's columns, before any row arrives.
    Layout begin(const QVector<fb::Column>& columns) override { return m_layout(columns); }
    // The values come already placed by the layout, so the row is kept as it arrives.
    void row(fb::Row&& values) override { rows.append(std::move(values)); }

    // Public so the caller can move the rows out once the select has returned.
    QVector<QVector<QVariant>> rows;

private:
    std::function<Layout(const QVector<fb::Column>&)> m_layout;
};

} // namespace

// Registering puts the dataset in the database's dataSets() list; the destructor takes it out
// again.
DataSet::DataSet(const QString& name, Database& database, QObject* parent)
    : QObject(parent), m_name(name), m_database(database)
{
    setObjectName(name);
    m_database.registerDataSet(this);
}

DataSet::~DataSet()
{
    m_database.unregisterDataSet(this);
}

// Keeps each parameter name once, upper-cased: ":id" and ":Id" in the same select give the single
// entry ID.
void DataSet::setSelectSql(const QString& sql)
{
    m_selectSql = sql;
    m_paramNames.clear();
    for (const QString& n : fb::toPositional(sql).names)
        if (!m_paramNames.contains(n.toUpper()))
            m_paramNames.append(n.toUpper());
}

// Once any field is added, the field list is fixed: bindFields no longer rebuilds it from the
// select's columns. A field's index is its position in m_fields.
Field* DataSet::addField(const FieldDef& def)
{
    m_fixedFields = true;
    m_fields.push_back(std::make_unique<Field>(*this, def, int(m_fields.size())));
    return m_fields.back().get();
}

void DataSet::addFields(const QVector<FieldDef>& defs)
{
    for (const FieldDef& d : defs)
        addField(d);
}

// Keys are upper-cased, so setParam("id") and param("ID") refer to the same parameter.
void DataSet::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.toUpper(), value);
}

QVariant DataSet::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

// Case-insensitive linear search; with two fields of the same name, the first one wins.
Field* DataSet::findField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    return f;
}

void DataSet::requireActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset (%1)").arg(m_name));
}

// Emits only on a real change of state.
void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// ---- opening and closing -------------------------------------------------------------------------

QVector<int> DataSet::fieldPlaces(const QVector<fb::Column>& columns) const
{
    auto columnIndex = [&](const QString& name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // Maps each result column to the index of the field it fills; a column that no field claims
    // stays -1 and is dropped. Example: columns (NAME, ID) with fields ID at 0 and NAME at 1 give
    // places {1, 0}. Lookup fields have no column, and any other field missing from the columns
    // throws.
    QVector<int> places(columns.size(), -1);
    for (const auto& f : m_fields) {
        if (f->isLookup())
            continue;
        const int c = columnIndex(f->fieldName());
        if (c < 0)
            throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, f->fieldName()));
        places[c] = f->index();
    }
    return places;
}

fb::RowSink::Layout DataSet::bindFields(const QVector<fb::Column>& columns)
{
    // Without fixed fields, the fields are rebuilt from the columns on every open: the type comes
    // from the column, the size only for text, and required from non-null columns. Partial mode
    // refuses this, because its list carries only some of the columns.
    if (!m_fixedFields) {
        if (isPartial())
            throw Error(QStringLiteral("%1: rows read in part need fixed fields").arg(m_name));
        m_fields.clear();
        for (const fb::Column& c : columns) {
            FieldDef def;
            def.name = c.name;
            def.type = fieldTypeOf(c.type);
            def.size = c.type == fb::ColumnType::Text ? c.length : 0;
            def.required = !c.nullable;
            m_fields.push_back(std::make_unique<Field>(*this, def, int(m_fields.size())));
        }
    }
    fb::RowSink::Layout layout;
    // A list row is narrower than fieldCount, and that width is how loadRow, cell and storedValue
    // tell a list row from a whole one. m_listSlot maps a field index to its position in the list
    // row, or -1.
    if (isPartial()) {
        // A row of the list holds its columns in their order.
        m_listSlot = QVector<int>(fieldCount(), -1);
        for (int c = 0; c < columns.size(); ++c) {
            const Field* f = findField(columns[c].name);
            if (!f || f->isLookup())
                throw Error(
                    QStringLiteral("%1: the list's column '%2' is not a field").arg(m_name, columns[c].name));
            m_listSlot[f->index()] = c;
            layout.places.append(c);
        }
        layout.width = int(columns.size());
        // With five fields and a list of two columns, list rows have two values; a list as wide as
        // the fields could not be told apart from a whole row.
        if (layout.width >= fieldCount())
            throw Error(QStringLiteral("%1: the list names every field").arg(m_name));
    } else {
        layout.places = fieldPlaces(columns);
        layout.width = fieldCount();
    }
    // Checks every lookup's key field, opens the lookup dataset when it is closed and checks its
    // key and result fields, so a wrong definition fails here on open rather than on first
    // display.
    for (const auto& f : m_fields) {
        if (!f->isLookup())
            continue;
        fieldByName(f->definition().keyField);
        DataSet* lookup = f->definition().lookupDataSet;
        if (!lookup->isActive())
            lookup->open();
        lookup->fieldByName(f->definition().lookupKeyField);
        lookup->fieldByName(f->definition().lookupResultField);
    }
    // The table is taken from the first column that has a relation and is used for column
    // defaults; it stays empty when no column has one.
    m_table.clear();
    for (const fb::Column& c : columns)
        if (!c.relation.isEmpty()) {
            m_table = c.relation;
            break;
        }
    return layout;
}

void DataSet::setPartialRows(const QString& listSql, const QString& rowSql)
{
    m_listSql = listSql;
    m_rowSql = rowSql;
}

void DataSet::setFirstRows(const QString& firstSql, int count)
{
    m_firstSql = firstSql;
    m_firstCount = count;
}

// Derived from the delete SQL's OLD_ parameters that name fields, each once: "delete from T where
// ID = :OLD_ID" gives ID. Empty when there is no delete SQL or it has no such parameter.
QStringList DataSet::keyFields() const
{
    QStringList keys;
    for (const QString& name : fb::toPositional(m_write.deleteSql).names)
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            if (const Field* f = findField(name.mid(4)); f && !keys.contains(f->fieldName()))
                keys.append(f->fieldName());
    return keys;
}

int DataSet::rowCount() const
{
    // Counting forces the rest of a first-rows read; the cast lets a const count fill the rows.
    if (!m_allRead)
        const_cast<DataSet*>(this)->readAll();
    return int(m_rows.size());
}

void DataSet::readAll()
{
    if (m_allRead)
        return;
    // Rows already held can only be matched in the full result by their key, so without a key
    // there is nothing to merge by.
    const QStringList keys = keyFields();
    if (keys.isEmpty())
        throw Error(QStringLiteral("%1: its rows have no key to read the rest by").arg(m_name));
    const ReadTogether reads(m_database);
    // The full select runs with the parameters as they were at open (m_openParams), not with any
    // set since.
    const fb::Params params([this](const QString& name) -> std::optional<QVariant> {
        return m_openParams.value(name.toUpper());
    });
    FetchedRows fetched([this](const QVector<fb::Column>& columns) {
        return fb::RowSink::Layout{fieldPlaces(columns), fieldCount()};
    });
    m_database.connection().select(m_selectSql, params, fetched, m_blobs);
    QVector<QVector<QVariant>> rows = std::move(fetched.rows);
    sortRows(rows);

    // The rows read first stay as they were read (a note read since included); one gone since stays too.
    QVector<int> keyIndexes;
    for (const QString& k : keys)
        keyIndexes.append(fieldByName(k)->index());
    auto sameRow = [&](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        for (int k : keyIndexes)
            if (!sameValue(a[k], b[k]))
                return false;
        return true;
    };
    // Each held row replaces its match in the full result, keeping edits and blob text read since;
    // a held row missing from the result is inserted where upper_bound puts it, after equal rows.
    // Example sorted by ID: full {1,3}, held {1,2} with the current row at 1; ID 2 goes to index
    // 1, giving {1,2,3} with the current row still at 1.
    int current = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVector<QVariant>& mine = m_rows[i];
        auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return sameRow(r, mine); });
        int at;
        if (found != rows.end()) {
            at = int(found - rows.begin());
            rows[at] = mine;
        } else {
            at = int(std::upper_bound(rows.cbegin(), rows.cend(), mine,
                                      [&](const auto& a, const auto& b) { return compareRows(a, b) < 0; }) -
                     rows.cbegin());
            rows.insert(at, mine);
        }
        if (i == m_current)
            current = at;
    }
    // currentChanged is emitted only when the current row's index differs after the merge.
    const bool moved = current != m_current;
    emit aboutToReset();
    m_rows = std::move(rows);
    m_allRead = true;
    m_current = current;
    emit reset();
    if (moved)
        emit currentChanged(m_current);
}

void DataSet::open()
{
    // An open dataset stays as it is; reopen or refresh read it again.
    if (isActive())
        return;
    readRows();
}

void DataSet::reopen()
{
    // Fields made from the select, or a row being edited: the plain way, through a closed dataset.
    if (!isActive() || !m_fixedFields || isEditing()) {
        close();
        open();
        return;
    }
    // False when a close is already under way from inside beforeClose; the reopen is then skipped.
    if (!runBeforeClose())
        return;
    if (isEditing()) { // the reaction left a row pending: closed the plain way, which drops it
        finishClose();
        open();
        return;
    }
    // Fixed fields and no pending row: the rows are replaced in one reset, without passing through
    // the closed state.
    if (afterClose)
        afterClose(*this);
    try {
        readRows();
    } catch (...) {
        forceClose(); // nothing of the rows read before stays shown
        throw;
    }
}

void DataSet::readRows()
{
    // The connection is fetched first, so a failed connect throws before beforeOpen runs.
    fb::Connection& connection = m_database.connection();
    const ReadTogether reads(m_database); // the rows, the lookups and what the first row's reactions read
    if (beforeOpen)
        beforeOpen(*this);
    const fb::Params params([this](const QString& name) -> std::optional<QVariant> { return param(name); });
    FetchedRows fetched([this](const QVector<fb::Column>& columns) { return bindFields(columns); });
    // The refusal of first rows in partial mode comes after beforeOpen has already run.
    const bool firstRows = !m_firstSql.isEmpty();
    if (firstRows && isPartial())
        throw Error(QStringLiteral("%1: rows read in part are read whole at once").arg(m_name));
    connection.select(firstRows     ? m_firstSql
                      : isPartial() ? m_listSql
                                    : m_selectSql,
                      params, fetched, m_blobs);
    // Snapshot of the parameters, used later by readAll and by pending().
    m_openParams = m_params;
    // All rows are read when there is no first-rows SQL, or when fewer than the count came back:
    // with a count of 100, 40 rows mean all are read, 100 rows mean more may follow.
    m_allRead = !firstRows || fetched.rows.size() < m_firstCount;

    emit aboutToReset();
    m_rows = std::move(fetched.rows);
    sortAll();
    // In partial mode the first row is made whole before it is shown; if that fails, the rows are
    // emptied, views are reset and the error goes on with the state left unchanged.
    try {
        if (!m_rows.isEmpty())
            loadRow(0);
    } catch (...) {
        m_rows.clear();
        emit reset();
        throw;
    }
    // The state is set directly and every signal emitted, even when it was Browse already.
    m_buffer.clear();
    m_modified = false;
    m_columnDefaultsLoaded = false;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_state = State::Browse;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
    if (afterOpen)
        afterOpen(*this);
    if (!m_rows.isEmpty() && afterScroll)
        afterScroll(*this);
}

void DataSet::loadRow(int row) const
{
    // Only a list-sized row in partial mode needs its whole row fetched.
    if (!isPartial() || m_rows[row].size() == fieldCount())
        return;
    const QVector<QVariant> listed = m_rows[row];
    // The row SQL's parameters are filled from the list values of the fields of the same name;
    // names that are not list columns get no value from here.
    const fb::Params key([&](const QString& name) -> std::optional<QVariant> {
        const Field* f = findField(name);
        if (f && m_listSlot[f->index()] >= 0)
            return listed[m_listSlot[f->index()]];
        return std::nullopt;
    });
    FetchedRows fetched([this](const QVector<fb::Column>& columns) {
        return fb::RowSink::Layout{fieldPlaces(columns), fieldCount()};
    });
    m_database.connection().select(m_rowSql, key, fetched, m_blobs);
    // Gone since the list was read: its other values are empty (a save then finds no row to change).
    QVector<QVariant> whole = fetched.rows.isEmpty() ? QVector<QVariant>(fieldCount()) : fetched.rows.first();
    for (int f = 0; f < fieldCount(); ++f)
        if (m_listSlot[f] >= 0)
            whole[f] = listed[m_listSlot[f]]; // as the list has it, in its sort order
    m_rows[row] = std::move(whole);
}

const QVariant& DataSet::cell(const QVector<QVariant>& row, int fieldIndex) const
{
    // Sorting compares list rows before they are loaded; a field that is not a list column
    // compares as this empty value.
    static const QVariant none;
    if (row.size() == fieldCount())
        return row[fieldIndex];
    const int slot = m_listSlot.value(fieldIndex, -1);
    return slot >= 0 ? row[slot] : none;
}

void DataSet::close()
{
    // Nothing happens when the dataset is closed, or when beforeClose is already running.
    if (isActive() && runBeforeClose())
        finishClose();
}

bool DataSet::runBeforeClose()
{
    // The flag keeps a beforeClose that closes or reopens the dataset from running itself again;
    // it is cleared on a throw so that later closes still work.
    if (m_closing)
        return false;
    m_closing = true;
    try {
        if (beforeClose)
            beforeClose(*this);
    } catch (...) {
        m_closing = false;
        throw;
    }
    m_closing = false;
    return true;
}

void DataSet::finishClose()
{
    forceClose();
    if (afterClose)
        afterClose(*this);
}

// Closes without beforeClose or afterClose; drops any pending row and any unsure write.
void DataSet::forceClose()
{
    if (!isActive())
        return;
    emit aboutToReset();
    m_rows.clear();
    // Set so that counting rows on a closed dataset does not try to read the rest.
    m_allRead = true;
    m_buffer.clear();
    m_unsureWrite.clear();
    m_current = -1;
    m_modified = false;
    m_state = State::Inactive;
    m_closing = false;
    emit reset();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void DataSet::refresh()
{
    // If close is skipped because a close is already running, open returns at once, since the
    // dataset is still active.
    close();
    open();
}

void DataSet::reloadKeepingRow()
{
    // Only a field named exactly ID is used; without one, or with an empty key, the dataset comes
    // back on its first row.
    const Field* id = findField(QStringLiteral("ID"));
    const QVariant key = id && m_current >= 0 ? storedValue(m_current, id->index()) : QVariant();
    // A pending edit is discarded, not saved, before the rows are read again.
    cancel();
    refresh();
    if (!key.isNull())
        locate(QStringLiteral("ID"), key);
}

// ---- moving --------------------------------------------------------------------------------------

void DataSet::scrollTo(int row)
{
    requireActive();
    // Moving first saves a changed pending row, or drops or cancels an unchanged one.
    checkBrowseMode();
    // Asking for a row beyond those read reads the rest first.
    if (row >= int(m_rows.size()))
        readAll();
    if (m_rows.isEmpty())
        return;
    // Out-of-range rows are clamped: with 10 rows, 15 goes to 9 and -1 goes to 0.
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    // Staying on the same row runs no scroll reactions.
    if (row == m_current)
        return;
    if (beforeScroll)
        beforeScroll(*this);
    const ReadTogether reads(m_database); // the row's other values and what the reactions reopen
    loadRow(row);
    m_current = row;
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    scrollTo(0);
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    // rowCount reads every row first, so this is the true last row.
    scrollTo(rowCount() - 1);
}

// Relative moves count from where the row stands once a pending save has re-sorted it.
void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    // checkBrowseMode may have saved and re-sorted the current row, so m_current is read only
    // after it.
    if (m_current + 1 >= int(m_rows.size()))
        readAll(); // the current row may stand elsewhere among all of them
    scrollTo(m_current + 1);
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    // On the first row this clamps to 0 and does nothing.
    scrollTo(m_current - 1);
}

void DataSet::moveTo(int row)
{
    scrollTo(row);
}

bool DataSet::locate(const QString& fieldName, const QVariant& value, bool caseInsensitive, bool partial)
{
    requireActive();
    checkBrowseMode();
    // Every row is searched, the rest read first; the first match in the current order wins, and
    // on no match the position stays.
    readAll();
    const Field* f = fieldByName(fieldName);
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant v = this->value(r, f->index());
        bool match;
        // Text and memo compare as strings, either whole or as a prefix ("Sm" matches "Smith" when
        // partial); other types compare with sameValue.
        if (f->type() == FieldType::Text || f->type() == FieldType::Memo) {
            const QString a = v.toString();
            const QString b = value.toString();
            const auto cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            match = partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
        } else {
            match = sameValue(v, value);
        }
        if (match) {
            scrollTo(r);
            return true;
        }
    }
    return false;
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A changed row is posted, which may throw and leave the row pending; an unchanged new row is
    // removed; an unchanged edit is cancelled.
    if (m_modified)
        post();
    else if (m_state == State::Insert)
        dropNewRow();
    else
        cancel();
}

void DataSet::savePending()
{
    // Unlike checkBrowseMode, an unchanged new row is posted too.
    if (isEditing())
        post();
}

// ---- new rows, editing ----------------------------------------------------------------------------

void DataSet::requireRoomForRow() const
{
    if (!canAddRow())
        throw Error(QStringLiteral("%1 holds one row only, and it already has it.").arg(objectName()));
}

void DataSet::append()
{
    requireActive();
    checkBrowseMode();
    // Every row is read, so the new row goes after the true last one.
    readAll();
    requireRoomForRow();
    if (beforeInsert)
        beforeInsert(*this);
    requireActive(); // the reaction may have reopened the dataset; it must still be open
    newRow(rowCount());
}

void DataSet::insert()
{
    requireActive();
    checkBrowseMode();
    readAll();
    requireRoomForRow();
    if (beforeInsert)
        beforeInsert(*this);
    requireActive();
    // The new row goes at the current row, or at 0 when there are none.
    newRow(std::max(m_current, 0));
}

namespace {

// A cast target for a default expression, so that a literal such as '2001-02-03' arrives as a date.
QString sqlTypeOf(const Field& f)
{
    // Text casts to VARCHAR of the field size, at least 1 (size 0 gives VARCHAR(1)); memo is blob
    // subtype 1, binary subtype 0.
    switch (f.type()) {
    case FieldType::Integer:
        return QStringLiteral("BIGINT");
    case FieldType::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
        return QStringLiteral("TIMESTAMP");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Memo:
    case FieldType::Binary:
        return QStringLiteral("BLOB SUB_TYPE %1").arg(f.type() == FieldType::Memo ? 1 : 0);
    case FieldType::Text:
        break;
    }
    return QStringLiteral("VARCHAR(%1)").arg(std::max(1, f.size()));
}

} // namespace

void DataSet::applyColumnDefaults(QVector<QVariant>& row)
{
    // Without a table from the select, there are no defaults.
    if (m_table.isEmpty())
        return;
    // The defaults are fetched once per open; readRows clears the flag.
    if (!m_columnDefaultsLoaded) {
        m_columnDefaults = m_database.columnDefaults(m_table);
        m_columnDefaultsLoaded = true;
    }
    if (m_columnDefaults.isEmpty())
        return;
    QStringList expressions;
    QVector<int> targets;
    // Each default of a non-lookup field becomes one cast, for example a date column defaulting to
    // CURRENT_DATE gives cast(CURRENT_DATE as DATE).
    for (auto it = m_columnDefaults.cbegin(); it != m_columnDefaults.cend(); ++it) {
        const Field* f = findField(it.key());
        if (f && !f->isLookup()) {
            expressions.append(QStringLiteral("cast(%1 as %2)").arg(it.value(), sqlTypeOf(*f)));
            targets.append(f->index());
        }
    }
    if (expressions.isEmpty())
        return;
    // The expressions come from the database's own metadata.
    const fb::ResultSet rs = m_database.connection().select(
        QStringLiteral("select %1 from RDB$DATABASE").arg(expressions.join(QStringLiteral(", "))));
    for (int i = 0; i < targets.size(); ++i)
        row[targets[i]] = coerce(m_fields[size_t(targets[i])]->type(), rs.rows.value(0).value(i));
}

void DataSet::newRow(int at)
{
    if (beforeScroll)
        beforeScroll(*this);
    // The stored row stays blank until post; the buffer starts with the column defaults.
    QVector<QVariant> blank(fieldCount());
    QVector<QVariant> initial = blank;
    applyColumnDefaults(initial);
    emit aboutToInsertRow(at);
    m_rows.insert(at, blank);
    m_buffer = initial;
    m_current = at;
    m_modified = false;
    emit rowInserted(at);
    setState(State::Insert);
    emit currentChanged(m_current);
    if (afterInsert)
        afterInsert(*this);
    // The buffer is recorded after afterInsert, so values that afterInsert sets count as part of
    // the starting row.
    m_newRowStart = m_buffer;
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::dropNewRow()
{
    if (beforeScroll)
        beforeScroll(*this);
    const int at = m_current;
    emit aboutToRemoveRow(at);
    m_rows.remove(at);
    m_buffer.clear();
    m_unsureWrite.clear();
    m_modified = false;
    // The position stays at the same index, or moves to the last row: with two rows left after
    // removing index 2, it moves to 1.
    m_current = m_rows.isEmpty() ? -1 : std::min(at, rowCount() - 1);
    emit rowRemoved(at);
    setState(State::Browse);
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    // Editing an empty dataset starts a new row instead.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    readAll(); // a save re-sorts the row among all the others
    if (beforeEdit)
        beforeEdit(*this);
    // A list row is made whole before it is copied into the buffer.
    loadRow(m_current);
    m_buffer = m_rows[m_current];
    m_modified = false;
    setState(State::Edit);
}

void DataSet::cancel()
{
    // In browse mode nothing happens.
    if (m_state == State::Insert) {
        dropNewRow();
    } else if (m_state == State::Edit) {
        m_buffer.clear();
        m_unsureWrite.clear();
        m_modified = false;
        setState(State::Browse);
        emit rowChanged(m_current);
        emit currentChanged(m_current);
    }
}

void DataSet::setFieldValue(Field& field, const QVariant& value)
{
    // A lookup field is set through its key: the first lookup row whose result equals the value
    // gives the key, e.g. result "North" in a row with key 7 sets the key field to 7. An empty
    // value clears the key; an unknown value throws.
    if (field.isLookup()) {
        const FieldDef& def = field.definition();
        QVariant key;
        if (!isEmptyValue(value)) {
            const DataSet* lookup = def.lookupDataSet;
            const Field* result = lookup->fieldByName(def.lookupResultField);
            const Field* keyField = lookup->fieldByName(def.lookupKeyField);
            for (int r = 0; r < lookup->rowCount(); ++r)
                if (sameValue(lookup->value(r, result->index()), value)) {
                    key = lookup->value(r, keyField->index());
                    break;
                }
            if (key.isNull())
                throw Error(
                    QStringLiteral("'%1' is not a value of %2").arg(value.toString(), field.displayLabel()));
        }
        setFieldValue(*fieldByName(def.keyField), key);
        return;
    }
    requireActive();
    // The value is converted to the field type before editing begins.
    const QVariant stored = coerce(field.type(), value);
    if (!isEditing())
        edit();
    m_buffer[field.index()] = stored;
    m_modified = true;
    emit rowChanged(m_current);
    emit fieldChanged(&field);
    // Lookup fields that show this field's key are reported as changed too.
    for (const auto& f : m_fields)
        if (f->isLookup() && f->definition().keyField.compare(field.fieldName(), Qt::CaseInsensitive) == 0)
            emit fieldChanged(f.get());
}

// ---- saving ---------------------------------------------------------------------------------------

void DataSet::attachSource(DataSource* source)
{
    // A source attached twice is kept once.
    if (!m_sources.contains(source))
        m_sources.append(source);
}

void DataSet::detachSource(DataSource* source)
{
    m_sources.removeAll(source);
}

void DataSet::post()
{
    requireActive();
    if (!isEditing())
        return;
    // A write whose commit is uncertain after a broken link is settled first, so that a row
    // already saved is not inserted again.
    if (!m_unsureWrite.isEmpty())
        settleUnsureWrite();
    // Sources put what is typed into the buffer; a copy of the list is walked in case sources
    // attach or detach meanwhile.
    for (DataSource* source : QList<DataSource*>(m_sources))
        source->updateRecord();
    if (!isEditing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!isEditing())
        return; // the reaction settled the row itself (a blank new row is dropped)
    // Only a field named ID is filled from the sequence, and only when empty.
    if (m_sequence) {
        Field* id = findField(QStringLiteral("ID"));
        if (id && isEmptyValue(m_buffer[id->index()]))
            setFieldValue(*id, m_sequence->next());
    }
    // Only edits check their blobs: a blob changed on the server since the read makes the post
    // throw a conflict.
    if (m_state == State::Edit)
        readBlobsAsRead(WriteOperation::Modify);
    loadBufferBlobs(); // the row is written whole
    checkRequired();
    writeRow();
    m_unsureWrite.clear();
    // The buffer becomes the stored row, and the row is then moved to its sort position.
    m_rows[m_current] = m_buffer;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    emit rowChanged(m_current);
    resortCurrent();
}

void DataSet::settleUnsureWrite()
{
    // Runs after a write that failed with a lost connection; it counts rows that match every
    // column as written.
    const QVector<QVariant> written = m_unsureWrite;
    // Found by the key as written, with every column as written: a row of someone else's that merely
    // has the same key is never taken for this one (its insert then fails as a duplicate).
    const QString count = countSql(unchangedSinceRead(m_write.deleteSql));
    // Without a countable delete SQL nothing can be checked, and the post goes on as before.
    if (count.isEmpty()) {
        m_unsureWrite.clear();
        return;
    }
    const fb::Params params([&](const QString& name) -> std::optional<QVariant> {
        const QString column =
            name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ? name.mid(4) : name;
        if (const Field* f = findField(column); f && !f->isLookup())
            return written[f->index()];
        return std::nullopt;
    });
    // When the row is found, it becomes the stored row and the post goes on as a modify of it: a
    // lost insert that landed is then updated with OLD_ values as written, not inserted twice.
    const bool saved = m_database.connection().select(count, params).rows.value(0).value(0).toLongLong() > 0;
    m_unsureWrite.clear();
    if (!saved)
        return;
    m_rows[m_current] = written;
    m_modified = true;
    setState(State::Edit); // what was typed since goes on as a change of the saved row
}

void DataSet::checkRequired()
{
    // Lookup and read-only fields are skipped; the first empty required field asks for focus, then
    // throws.
    for (const auto& f : m_fields) {
        if (f->isLookup() || !f->isRequired() || f->isReadOnly())
            continue;
        if (isEmptyValue(m_buffer[f->index()])) {
            emit focusFieldRequested(f.get());
            throw Error(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
        }
    }
}

void DataSet::writeRow()
{
    const bool inserting = m_state == State::Insert;
    const QString& sql = inserting ? m_write.insertSql : m_write.modifySql;
    if (sql.isEmpty())
        throw Error(QStringLiteral("%1 cannot %2 rows").arg(m_name, inserting ? "insert" : "modify"));
    const int current = m_current;
    // OLD_name gives the stored value as read; a plain name gives the buffer value; other names
    // get no value from here.
    const fb::Params params([&](const QString& name) -> std::optional<QVariant> {
        if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            if (const Field* f = findField(name.mid(4)); f && !f->isLookup())
                return storedValue(current, f->index());
        if (const Field* f = findField(name); f && !f->isLookup())
            return bufferValue(f->index());
        return std::nullopt;
    });
    executeWrite(sql, params, inserting ? WriteOperation::Insert : WriteOperation::Modify);
}

// A modify or delete finds its row by the key as read and, with it, every column as read: a row that
// another workstation changed since is left alone, never overwritten with this row's stale values.
QString DataSet::unchangedSinceRead(const QString& sql) const
{
    // The conditions are appended, so the SQL must end in its WHERE condition: "update T set NAME
    // = :NAME where ID = :OLD_ID" gains " AND ID IS NOT DISTINCT FROM :OLD_ID AND NAME IS NOT
    // DISTINCT FROM :OLD_NAME".
    QString guarded = sql;
    for (const auto& f : m_fields)
        if (!f->isLookup()) // every other field has its column (bindFields and fieldPlaces see to it)
            guarded += QStringLiteral(" AND %1 IS NOT DISTINCT FROM :OLD_%1").arg(f->fieldName());
    return guarded;
}

QString DataSet::countSql(const QString& sql) const
{
    // "DELETE FROM T WHERE ID = :OLD_ID" becomes "SELECT COUNT(*) FROM T WHERE ID = :OLD_ID"; an
    // insert, or SQL without " WHERE ", gives an empty string.
    static const QRegularExpression table(QStringLiteral("^\\s*(?:UPDATE|DELETE\\s+FROM)\\s+(\\S+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const qsizetype where = sql.lastIndexOf(QLatin1String(" WHERE "), -1, Qt::CaseInsensitive);
    const QRegularExpressionMatch name = table.match(sql);
    if (where < 0 || !name.hasMatch())
        return {};
    return QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(name.captured(1), sql.mid(where));
}

void DataSet::refuseConflict(const QString& sql, const fb::Params& params, WriteOperation op)
{
    // The unguarded statement's count tells the two cases apart: no row with the key means
    // deleted, otherwise changed. It always throws.
    bool deleted = false;
    if (const QString count = countSql(sql); !count.isEmpty())
        deleted = m_database.connection().select(count, params).rows.value(0).value(0).toLongLong() == 0;
    QString text =
        deleted ? QStringLiteral("This record was deleted at another workstation since you opened it.")
                : QStringLiteral("This record was changed at another workstation since you opened it.");
    if (op != WriteOperation::Delete)
        text += QStringLiteral(" What you typed is kept on the screen.");
    throw ConflictError(text, deleted);
}

qint64 DataSet::executeWrite(const QString& sql, const fb::Params& params, WriteOperation op)
{
    // Set only after connection() returns, so a failed reconnect is never taken as a possibly
    // committed write.
    bool sent = false; // the statement reached the server, not only an attempt to attach
    try {
        fb::Connection& connection = m_database.connection();
        sent = true;
        // Inserts, and writes without the conflict check, run as written.
        if (op == WriteOperation::Insert || !m_conflictCheck)
            return connection.execute(sql, params);
        const qint64 changed = connection.execute(unchangedSinceRead(sql), params);
        // No row changed under the guarded SQL means the row was changed or deleted since it was
        // read.
        if (changed == 0)
            refuseConflict(sql, params, op);
        return changed;
    } catch (const fb::Error& e) {
        // Deletes are not recorded, since only a pending edit or new row can be settled on the
        // next post.
        if (sent && e.kind() == fb::ErrorKind::ConnectionLost && op != WriteOperation::Delete)
            m_unsureWrite = m_buffer; // the commit may have reached the server before the link broke
        // The wording comes from errorWording, then for permission errors from the server's
        // message, then from the general wording; with none of them, the original error goes on.
        QString words = errorWording ? errorWording(*this, op, e.kind()) : QString();
        if (words.isEmpty() && e.kind() == fb::ErrorKind::NoPermission)
            words = permissionWording(e.message());
        if (words.isEmpty())
            words = generalWording(op, e.kind());
        if (words.isEmpty())
            throw;
        throw DatabaseError(words, e);
    }
}

int DataSet::compareRows(const QVector<QVariant>& a, const QVector<QVariant>& b) const
{
    for (const QString& name : m_sortFields) {
        const Field* f = fieldByName(name);
        // cell lets list rows compare by their list columns before they are made whole.
        const int c = compareValues(f->type(), cell(a, f->index()), cell(b, f->index()));
        if (c != 0)
            return c;
    }
    return 0;
}

void DataSet::sortAll()
{
    sortRows(m_rows);
}

void DataSet::sortRows(QVector<QVector<QVariant>>& rows) const
{
    // Nothing to sort without sort fields, or with fewer than two rows.
    if (m_sortFields.isEmpty() || rows.size() < 2)
        return;
    QVector<int> fields;
    QVector<FieldType> types;
    for (const QString& name : m_sortFields) {
        fields.append(fieldByName(name)->index());
        types.append(m_fields[size_t(fields.last())]->type());
    }
    const std::vector<int> order =
        sortOrder(int(rows.size()), types,
                  [&](int row, int key) -> const QVariant& { return cell(rows[row], fields[key]); });
    // The rows are moved into the order that sortOrder returns.
    QVector<QVector<QVariant>> sorted;
    sorted.reserve(rows.size());
    for (int from : order)
        sorted.append(std::move(rows[from]));
    rows = std::move(sorted);
}

void DataSet::resortCurrent()
{
    // Without sort fields the row stays put and no scroll reactions run.
    if (m_sortFields.isEmpty())
        return;
    if (beforeScroll)
        beforeScroll(*this);
    const int from = m_current;
    const QVector<QVariant>& row = m_rows[from];
    // Where the row goes among the others (the rows without it, which are in order): among equal rows
    // it keeps its place relative to them, as a stable sort would.
    const int others = rowCount() - 1;
    // "other" views the rows as if the current one were removed; lo is the first other not less
    // than the row, hi the first greater.
    auto other = [&](int i) -> const QVector<QVariant>& { return m_rows[i < from ? i : i + 1]; };
    auto firstWhere = [&](auto&& pred) {
        int lo = 0, hi = others;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (pred(other(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int lo = firstWhere([&](const QVector<QVariant>& o) { return compareRows(o, row) >= 0; });
    const int hi = firstWhere([&](const QVector<QVariant>& o) { return compareRows(row, o) < 0; });
    // Example: rows with keys 1,3,3,5,3 and the current row at 4; the others are 1,3,3,5, lo = 1,
    // hi = 3, so the row moves to 3, giving 1,3,3,3,5. A row already within lo..hi stays.
    const int to = std::clamp(from, lo, hi);
    if (to != from) {
        emit aboutToMoveRow(from, to);
        m_rows.move(from, to);
        m_current = to;
        emit rowMoved(from, to);
    }
    // currentChanged and afterScroll run even when the row does not move.
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

// ---- deleting -------------------------------------------------------------------------------------

void DataSet::remove()
{
    requireActive();
    // A new row is just removed; an edit is cancelled, so its changes are lost.
    if (m_state == State::Insert) {
        dropNewRow();
        return;
    }
    if (m_rows.isEmpty())
        return;
    if (m_state == State::Edit)
        cancel();
    // Every row is read first, so the row can be removed from the full list.
    readAll();
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    // The check for a delete SQL comes after beforeDelete and beforeScroll have run.
    if (m_write.deleteSql.isEmpty())
        throw Error(QStringLiteral("%1 cannot delete rows").arg(m_name));
    const int current = m_current;
    // Both OLD_ and plain names give the values as read.
    const fb::Params params([&](const QString& name) -> std::optional<QVariant> {
        const QString column =
            name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ? name.mid(4) : name;
        if (const Field* f = findField(column); f && !f->isLookup())
            return storedValue(current, f->index());
        return std::nullopt;
    });
    // A blob changed on the server since the read makes the delete throw a conflict.
    readBlobsAsRead(WriteOperation::Delete);
    executeWrite(m_write.deleteSql, params, WriteOperation::Delete);
    const int at = m_current;
    emit aboutToRemoveRow(at);
    m_rows.remove(at);
    // The position stays at the same index or moves to the last row, or to -1 when none are left.
    m_current = m_rows.isEmpty() ? -1 : std::min(at, rowCount() - 1);
    emit rowRemoved(at);
    emit currentChanged(m_current);
    if (afterScroll)
        afterScroll(*this);
}

// ---- pending rows kept outside -------------------------------------------------------------------

DataSet::Pending DataSet::pending() const
{
    // Outside editing, the result is an empty Pending with its default state.
    Pending row;
    if (!isEditing())
        return row;
    row.state = m_state;
    for (auto it = m_openParams.cbegin(); it != m_openParams.cend(); ++it)
        row.params.insert(it.key(), it.value());
    // A memo still on the server that cannot be read now (the connection is gone) was not typed in: it
    // is left out, and the row takes it from the table again when put back.
    const auto keep = [](QVariantMap& into, const QString& name, const std::function<QVariant()>& read) {
        try {
            into.insert(name, read());
        } catch (const std::exception&) {
        }
    };
    for (const auto& f : m_fields) {
        if (f->isLookup())
            continue;
        const int i = f->index();
        keep(row.values, f->fieldName(), [&] { return bufferValue(i); });
        // Values as read are kept only for an edit, for finding the row again and guarding its
        // write.
        if (m_state == State::Edit)
            keep(row.asRead, f->fieldName(), [&] { return storedValue(m_current, i); });
    }
    return row;
}

void DataSet::restore(const Pending& row)
{
    requireActive();
    checkBrowseMode();
    if (row.state == State::Edit) {
        // An edited row is found again by its key fields, comparing the stored values with the
        // kept ones after converting them to each field's type.
        const QStringList keys = keyFields();
        if (keys.isEmpty())
            throw Error(QStringLiteral("%1 cannot find a row by its key").arg(m_name));
        const auto sameKey = [&](int r) {
            for (const QString& key : keys) {
                const Field* f = fieldByName(key);
                if (!sameValue(storedValue(r, f->index()), coerce(f->type(), row.asRead.value(key))))
                    return false;
            }
            return true;
        };
        readAll();
        int found = -1;
        for (int r = 0; r < int(m_rows.size()) && found < 0; ++r)
            if (sameKey(r))
                found = r;
        // No row with that key means it was deleted since it was typed.
        if (found < 0)
            throw Error(QStringLiteral("This record was deleted at another workstation since it was typed."));
        moveTo(found);
        edit();
        // The stored row takes the values as they were first read, so the conflict check compares
        // against what was edited, not against what was just read again.
        for (const auto& f : m_fields)
            if (!f->isLookup() && row.asRead.contains(f->fieldName()))
                m_rows[m_current][f->index()] = coerce(f->type(), row.asRead.value(f->fieldName()));
    } else if (row.state == State::Insert) {
        append();
    } else {
        throw Error(QStringLiteral("%1: a row to put back is either edited or new").arg(m_name));
    }
    // Each kept value is set through setFieldValue, which marks the row as changed.
    for (const auto& f : m_fields)
        if (!f->isLookup() && row.values.contains(f->fieldName()))
            setFieldValue(*f, row.values.value(f->fieldName()));
}

// ---- values ---------------------------------------------------------------------------------------

QVariant DataSet::value(int row, int fieldIndex) const
{
    // A row beyond those read reads the rest; a row still out of range gives an empty value.
    if (row >= int(m_rows.size()) && !m_allRead)
        const_cast<DataSet*>(this)->readAll();
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const Field* f = m_fields[size_t(fieldIndex)].get();
    if (f->isLookup())
        return lookupValue(*f, row);
    // The current row under editing is read from the buffer, and other rows from the stored
    // values.
    if (row == m_current && isEditing())
        return bufferValue(fieldIndex);
    return storedValue(row, fieldIndex);
}

QVariant DataSet::oldValue(int fieldIndex) const
{
    // No current row, or a lookup field, gives an empty value.
    if (m_current < 0 || m_fields[size_t(fieldIndex)]->isLookup())
        return {};
    return storedValue(m_current, fieldIndex);
}

namespace {

bool sameBlob(const QVariant& a, const QVariant& b)
{
    // True only when both are blob references and refer to the same blob.
    return fb::isBlobRef(a) && fb::isBlobRef(b) && a.value<fb::BlobRef>() == b.value<fb::BlobRef>();
}

} // namespace

const QVariant& DataSet::storedValue(int row, int fieldIndex) const
{
    // A list row gives its list columns directly; any other field makes the whole row load first.
    if (isPartial() && m_rows[row].size() != fieldCount()) {
        const int slot = m_listSlot[fieldIndex];
        if (slot >= 0)
            return m_rows[row][slot];
        loadRow(row);
    }
    QVariant& stored = m_rows[row][fieldIndex];
    // A blob reference is read once and replaced by its text; a buffer holding the same reference
    // takes the text too, so later reads see the same value in both.
    if (fb::isBlobRef(stored)) {
        const QVariant ref = stored;
        QVariant text = m_database.connection().readBlob(ref.value<fb::BlobRef>());
        if (row == m_current && isEditing() && sameBlob(m_buffer[fieldIndex], ref))
            m_buffer[fieldIndex] = text;
        stored = std::move(text);
    }
    return stored;
}

const QVariant& DataSet::bufferValue(int fieldIndex) const
{
    QVariant& value = m_buffer[fieldIndex];
    if (fb::isBlobRef(value)) {
        // When the stored row holds the same reference, storedValue reads it once for both;
        // otherwise the buffer's own blob is read.
        if (sameBlob(m_rows[m_current][fieldIndex], value))
            storedValue(m_current, fieldIndex); // fills both
        else
            value = m_database.connection().readBlob(value.value<fb::BlobRef>());
    }
    return value;
}

void DataSet::readBlobsAsRead(WriteOperation op)
{
    // When every blob is unchanged on the server, the write can go ahead.
    if (loadStoredBlobsAsRead())
        return;
    // The SQL that would run lets refuseConflict count the row and tell a deleted row from a
    // changed one; it always throws.
    const QString& sql = op == WriteOperation::Delete ? m_write.deleteSql : m_write.modifySql;
    if (sql.isEmpty())
        return; // the write itself says why it cannot be made
    const int current = m_current;
    const fb::Params params([&](const QString& name) -> std::optional<QVariant> {
        const QString column =
            name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) ? name.mid(4) : name;
        if (const Field* f = findField(column); f && !f->isLookup())
            return storedValue(current, f->index());
        return std::nullopt;
    });
    refuseConflict(sql, params, op);
}

bool DataSet::loadStoredBlobsAsRead() const
{
    // Stops at the first blob that changed on the server; blobs read before it keep their text.
    for (int f = 0; f < fieldCount(); ++f) {
        const QVariant& stored = m_rows[m_current][f];
        if (!fb::isBlobRef(stored))
            continue;
        const QVariant ref = stored;
        bool unchanged = false;
        // readBlob reports through the flag whether the blob is still the one that was read.
        QVariant text = m_database.connection().readBlob(ref.value<fb::BlobRef>(), &unchanged);
        if (!unchanged)
            return false;
        if (isEditing() && sameBlob(m_buffer[f], ref))
            m_buffer[f] = text;
        m_rows[m_current][f] = std::move(text);
    }
    return true;
}

void DataSet::loadBufferBlobs()
{
    // Replaces every blob reference in the buffer with its text, so the whole row can be written.
    for (int f = 0; f < m_buffer.size(); ++f)
        bufferValue(f);
}

QVariant DataSet::lookupValue(const Field& field, int row) const
{
    const FieldDef& def = field.definition();
    const QVariant key = value(row, fieldByName(def.keyField)->index());
    const DataSet* lookup = def.lookupDataSet;
    // An empty key, or a closed lookup dataset, gives an empty value.
    if (isEmptyValue(key) || !lookup->isActive())
        return {};
    const int keyIndex = lookup->fieldByName(def.lookupKeyField)->index();
    const int resultIndex = lookup->fieldByName(def.lookupResultField)->index();
    // Linear search of the lookup's rows; the first row with the key gives the result, none gives
    // an empty value.
    for (int r = 0; r < lookup->rowCount(); ++r)
        if (sameValue(lookup->value(r, keyIndex), key))
            return lookup->value(r, resultIndex);
    return {};
}

} // namespace ds
