#include "lib/dbwidgets/dbgrid.h"

#include "lib/dbwidgets/datasetmodel.h"
#include "lib/dbwidgets/griddelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <limits>
#include <numeric>

namespace dbw {

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this))
{
    setModel(m_model);
    setItemDelegate(new GridDelegate(m_model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // Titles start at the column's left edge: a title stays readable in a column wider than the grid.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    fitRowsToText();
    setErrorHandler({});
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        showCurrentRow();
    });
    m_focusLink = connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
}

// The focus leaves the grid's own children while the base classes destroy them: by then this is no
// longer a grid to tell.
DBGrid::~DBGrid()
{
    disconnect(m_focusLink);
}

DBGrid::DBGrid(ds::DataSource* source, QWidget* parent) : DBGrid(parent)
{
    setDataSource(source);
}

ds::DataSet* DBGrid::dataSet() const
{
    return m_model->dataSet();
}

void DBGrid::setErrorHandler(ErrorHandler handler)
{
    m_errorHandler = std::move(handler);
    m_model->setErrorHandler([this](const std::exception& e) { report(e); });
}

void DBGrid::report(const std::exception& error)
{
    if (m_errorHandler)
        m_errorHandler(error);
    else
        showError(error, this);
}

void DBGrid::setDataSource(ds::DataSource* source)
{
    if (m_source == source)
        return;
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &ds::DataSource::dataSetChanged, this, &DBGrid::followDataSet)
                << connect(source, &ds::DataSource::dataChanged, this,
                           [this](ds::Field* field) {
                               if (!field)
                                   showCurrentRow();
                           })
                << connect(source, &ds::DataSource::stateChanged, this, &DBGrid::showCurrentRow)
                << connect(source, &ds::DataSource::focusFieldRequested, this, &DBGrid::focusField)
                << connect(source, &QObject::destroyed, this, &DBGrid::followDataSet);
    }
    followDataSet();
}

void DBGrid::followDataSet()
{
    m_model->setDataSet(m_source ? m_source->dataSet() : nullptr);
    showCurrentRow();
}

void DBGrid::refreshColumns()
{
    m_model->syncColumns();
    applyColumnWidths();
    showCurrentRow();
}

void DBGrid::applyColumnWidths()
{
    // The fields' display widths; where together they would be wider than the grid, the widest columns
    // give way first, down to a common width, so that every column stays in view and a narrow one (a
    // date) keeps its whole text.
    const int charWidth = fontMetrics().averageCharWidth();
    QList<int> widths;
    QList<int> shown;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const ds::Field* field = m_model->fieldAt(column);
        widths << (field ? field->displayWidth() * charWidth + 2 * charWidth : columnWidth(column));
        if (!isColumnHidden(column))
            shown << widths.last();
    }
    const int room = viewport()->width();
    int cap = std::numeric_limits<int>::max();
    if (isVisible() && room > 0 && std::accumulate(shown.cbegin(), shown.cend(), 0) > room) {
        std::sort(shown.begin(), shown.end());
        int left = room;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const int share = left / int(shown.size() - i);
            if (shown[i] > share) {
                cap = std::max(4 * charWidth, share);
                break;
            }
            left -= shown[i];
        }
    }
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, std::min(widths[column], cap));
}

void DBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

int DBGrid::firstShownColumn() const
{
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!isColumnHidden(column))
            return column;
    return 0;
}

// Puts the grid's current cell on the dataset's current row, keeping the column.
void DBGrid::showCurrentRow()
{
    if (m_syncing || m_model->isChangingRows())
        return;
    const ds::DataSet* data = dataSet();
    const int row = data && data->isActive() ? data->currentRow() : -1;
    const QModelIndex current = currentIndex();
    if (row < 0 || m_model->columnCount() == 0) {
        if (current.isValid()) {
            m_syncing = true;
            selectionModel()->clear();
            m_syncing = false;
        }
        return;
    }
    if (current.row() == row && selectionModel()->isSelected(current))
        return;
    // A new row starts at its first cell; a move to another row keeps the column.
    int column = current.isValid() ? current.column() : 0;
    if (data->state() == ds::DataSet::State::Insert && current.row() != row)
        column = firstShownColumn();
    m_syncing = true;
    const QModelIndex target = m_model->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    m_syncing = false;
}

// The dataset wants the user on a field: the grid takes the focus on that column of the current row.
void DBGrid::focusField(ds::Field* field)
{
    if (!field || &field->dataSet() != dataSet())
        return;
    const int column = m_model->columnOf(field);
    const int row = dataSet()->currentRow();
    if (column < 0 || row < 0)
        return;
    setFocus(Qt::OtherFocusReason);
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || m_model->isChangingRows() || !current.isValid())
        return;
    const ds::DataSet* data = dataSet();
    if (data && data->isActive() && current.row() != data->currentRow())
        moveDataSetTo(current);
}

void DBGrid::moveDataSetTo(const QModelIndex& index)
{
    ds::DataSet* data = dataSet();
    // Leaving the current row may save, re-sort or drop it; the persistent index follows the row
    // the user chose through those changes.
    const QPersistentModelIndex target(index);
    m_syncing = true;
    runReporting(
        [&] {
            data->checkBrowseMode();
            if (target.isValid())
                data->moveTo(target.row());
        },
        [this](const std::exception& e) { report(e); });
    m_syncing = false;
    showCurrentRow();
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // The press may have selected a cell whose row the dataset refused or that moved meanwhile.
    showCurrentRow();
}

bool DBGrid::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const ds::DataSet* data = dataSet();
        const bool ownDelete = key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier;
        const bool ownEscape = key->key() == Qt::Key_Escape && data && data->isEditing();
        if (ownDelete || ownEscape) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    ds::DataSet* data = dataSet();
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        deleteCurrentRow();
        return;
    }
    if (event->key() == Qt::Key_Escape && state() != EditingState && data && data->isEditing()) {
        runReporting([data] { data->cancel(); }, [this](const std::exception& e) { report(e); });
        return;
    }
    QTableView::keyPressEvent(event);
    showCurrentRow();
}

void DBGrid::deleteCurrentRow()
{
    ds::DataSet* data = dataSet();
    if (!data || !data->isActive() || data->isEmpty())
        return;
    if (!askQuestion(this, QStringLiteral("Delete record?")))
        return;
    runReporting([data] { data->remove(); }, [this](const std::exception& e) { report(e); });
}

void DBGrid::fitRowsToText()
{
    // One line of text and room for a cell's editor.
    const int height = fontMetrics().height() + 6;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowsToText();
}

void DBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    m_model->syncColumns();
}

// The focus leaving the grid (not for its own cell editor, a pop-up menu or another window) drops
// a new row the user has not touched.
void DBGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    if (!old || !now || (old != this && !isAncestorOf(old)))
        return;
    if (now == this || isAncestorOf(now) || now->window() != window())
        return;
    ds::DataSet* data = dataSet();
    if (data && data->state() == ds::DataSet::State::Insert && !data->isNewRowChanged())
        runReporting([data] { data->cancel(); }, [this](const std::exception& e) { report(e); });
}

} // namespace dbw
