/*
 * Presents a dataset's visible fields as a flat Qt table and keeps it in step by turning each of
 * the dataset's row signals into the matching begin/end model call. setDataSet resets the model
 * and calls follow to rewire those links, and m_columns maps each model column to a field index,
 * rebuilt on each reset. m_changingRows is set between an "about to" signal and its closing signal
 * so views can hold back while rows shift. setData moves the dataset to the edited row before
 * entering the text, passing failures to the error handler.
 */
#include "lib/dbwidgets/datasetmodel.h"

namespace dbw {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(ds::DataSet* dataSet)
{
    // The same dataset keeps its links and its views' state; no reset is needed.
    if (m_dataSet == dataSet)
        return;
    beginResetModel();
    follow(dataSet);
    m_columns = visibleFields();
    endResetModel();
}

void DataSetModel::follow(ds::DataSet* dataSet)
{
    // The old dataset's links go first, so its signals no longer reach this model once another is
    // followed.
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_dataSet = dataSet;
    if (!dataSet)
        return;
    // Shared by the insert, remove and move handlers; each closing handler clears the flag again.
    const auto starting = [this] { m_changingRows = true; };
    m_links << connect(dataSet, &ds::DataSet::aboutToReset, this, [this] {
        m_changingRows = true;
        beginResetModel();
    }) << connect(dataSet, &ds::DataSet::reset, this, [this] {
        m_columns = visibleFields();
        endResetModel();
        m_changingRows = false;
    }) << connect(dataSet, &ds::DataSet::aboutToInsertRow, this, [this, starting](int row) {
        starting();
        beginInsertRows({}, row, row);
    }) << connect(dataSet, &ds::DataSet::rowInserted, this, [this] {
        endInsertRows();
        m_changingRows = false;
    }) << connect(dataSet, &ds::DataSet::aboutToRemoveRow, this, [this, starting](int row) {
        starting();
        beginRemoveRows({}, row, row);
    }) << connect(dataSet, &ds::DataSet::rowRemoved, this, [this] {
        endRemoveRows();
        m_changingRows = false;
    }) << connect(dataSet, &ds::DataSet::aboutToMoveRow, this, [this, starting](int from, int to) {
        starting();
        // The destination is the row before which the moved row lands in the old numbering, so a
        // downward move counts one past the target: moving row 2 to 5 passes 6, while moving row 5
        // to 2 passes 2.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    }) << connect(dataSet, &ds::DataSet::rowMoved, this, [this] {
        endMoveRows();
        m_changingRows = false;
    }) << connect(dataSet, &ds::DataSet::rowChanged, this, [this](int row) {
        // A negative row is ignored, and with no columns the last column would be -1, so nothing
        // is signalled.
        if (row >= 0 && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }) << connect(dataSet, &QObject::destroyed, this, [this] {
        // The model empties its columns inside a reset so views drop every cell of the vanished
        // dataset.
        beginResetModel();
        m_links.clear();
        m_columns.clear();
        endResetModel();
    });
}

QVector<int> DataSetModel::visibleFields() const
{
    QVector<int> columns;
    if (m_dataSet)
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            if (m_dataSet->field(i)->isVisible())
                columns.append(i);
    return columns;
}

void DataSetModel::syncColumns()
{
    const QVector<int> columns = visibleFields();
    // Unchanged columns need no reset, which would lose the views' selection; only the titles are
    // refreshed.
    if (columns == m_columns) {
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        return;
    }
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

ds::Field* DataSetModel::fieldAt(int column) const
{
    // A stored field index past the dataset's field count yields null, as does a column out of
    // range.
    if (!m_dataSet || column < 0 || column >= m_columns.size() ||
        m_columns[column] >= m_dataSet->fieldCount())
        return nullptr;
    return m_dataSet->field(m_columns[column]);
}

int DataSetModel::columnOf(const ds::Field* field) const
{
    // -1 for a null field or one that has no visible column.
    return field ? int(m_columns.indexOf(field->index())) : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // Only rows already read are counted; views reach the rest through canFetchMore and fetchMore.
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->rowsRead();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataSet && !m_dataSet->hasReadAll();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        m_dataSet->readAll(); // the rows come in through the dataset's reset
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ds::Field* field = fieldAt(index.column());
    if (!field)
        return {};
    try {
        // A decorated text that cannot be typed back (no entry reaction) is edited from the plain value.
        if (role == Qt::EditRole && field->onGetText && !field->onSetText)
            return field->formatValue(field->value(index.row()));
        return field->displayText(index.row()); // a memo is read from the server when first shown
    } catch (const std::exception&) {
        return {}; // painting goes on; the memo's own control reports what went wrong
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (const ds::Field* field = fieldAt(section))
            return field->displayLabel();
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const ds::Field* field = fieldAt(index.column());
    // A cell is editable only while the dataset is open and its field is writable.
    if (field && !field->isReadOnly() && m_dataSet->isActive())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // The persistent index follows the edited row through any save, re-sort or removal that
    // leaving the current row causes.
    const QPersistentModelIndex target(index);
    return runReporting(
        [&] {
            ds::Field* field = fieldAt(target.column());
            if (!field)
                return;
            if (target.row() != m_dataSet->currentRow()) {
                m_dataSet->checkBrowseMode();
                // The edited row disappeared while the old row was left, so the typed value is
                // dropped.
                if (!target.isValid())
                    return;
                m_dataSet->moveTo(target.row());
            }
            // Text equal to what the field shows is not written, so committing an unchanged cell
            // leaves the field alone.
            if (value.toString() != field->displayText())
                field->setText(value.toString());
        },
        m_errorHandler);
}

} // namespace dbw
