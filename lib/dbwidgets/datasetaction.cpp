/*
 * A QAction that performs one navigation or editing step on the dataset of a bound DataSource,
 * enabling itself from the source's signals. Post and Cancel can also be given a page's records;
 * then they save or discard every edited record there, asking per record before discarding
 * several. Failures go to a set error handler or, by default, to reportFailure or showError, and
 * executed is emitted only after a run that succeeded.
 */
#include "lib/dbwidgets/datasetaction.h"

#include <QWidget>

namespace dbw {

// The tooltip repeats the default text; the first updateEnabled leaves the action disabled until a
// source is set.
DataSetAction::DataSetAction(Kind kind, QObject* parent) : QAction(defaultText(kind), parent), m_kind(kind)
{
    setToolTip(text());
    connect(this, &QAction::triggered, this, &DataSetAction::execute);
    updateEnabled();
}

DataSetAction::DataSetAction(Kind kind, ds::DataSource* source, QObject* parent) : DataSetAction(kind, parent)
{
    setDataSource(source);
}

QString DataSetAction::defaultText(Kind kind)
{
    switch (kind) {
    case Kind::First:
        return QStringLiteral("First");
    case Kind::Prior:
        return QStringLiteral("Prior");
    case Kind::Next:
        return QStringLiteral("Next");
    case Kind::Last:
        return QStringLiteral("Last");
    case Kind::Insert:
        return QStringLiteral("Insert");
    case Kind::Append:
        return QStringLiteral("New");
    case Kind::Delete:
        return QStringLiteral("Delete");
    case Kind::Post:
        return QStringLiteral("Save");
    case Kind::Cancel:
        return QStringLiteral("Cancel");
    }
    return {};
}

void DataSetAction::setDataSource(ds::DataSource* source)
{
    // Rebinding to the same source returns early so the signal connections are not doubled.
    if (m_source == source)
        return;
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        // Each of these signals re-evaluates the enabled state, including the source's own
        // destruction.
        const auto update = [this] { updateEnabled(); };
        m_links << connect(source, &ds::DataSource::stateChanged, this, update)
                << connect(source, &ds::DataSource::dataChanged, this, update)
                << connect(source, &ds::DataSource::dataSetChanged, this, update)
                << connect(source, &QObject::destroyed, this, update);
    }
    updateEnabled();
}

void DataSetAction::setPageRecords(const QList<PageRecord>& records)
{
    for (const auto& link : m_pageLinks)
        disconnect(link);
    m_pageLinks.clear();
    m_pageSources.clear();
    m_pageNames.clear();
    // The new list replaces the old one; sources and names are kept in parallel by index.
    for (const PageRecord& record : records) {
        m_pageSources.append(record.source);
        m_pageNames.append(record.name);
        m_pageLinks << connect(record.source, &ds::DataSource::stateChanged, this, [this] {
            updateEnabled();
        }) << connect(record.source, &ds::DataSource::dataSetChanged, this, [this] { updateEnabled(); });
    }
    updateEnabled();
}

bool DataSetAction::actsOnThePage() const
{
    // Page behaviour applies only to Post and Cancel, and only once page records were given.
    return (m_kind == Kind::Post || m_kind == Kind::Cancel) && !m_pageSources.isEmpty();
}

QList<DataSetAction::PageRecord> DataSetAction::editedRecords() const
{
    QList<PageRecord> edited;
    bool boundListed = false;
    for (qsizetype i = 0; i < m_pageSources.size(); ++i) {
        ds::DataSource* source = m_pageSources[i];
        // Entries without a source are skipped.
        if (!source)
            continue;
        boundListed = boundListed || source == m_source;
        // A record counts as edited when its dataset is active and editing.
        if (const ds::DataSet* data = source->dataSet(); data && data->isActive() && data->isEditing())
            edited.append({source, m_pageNames[i]});
    }
    // A record the page did not list still counts when the action is bound to it.
    if (!boundListed && m_source && isAvailable(m_kind, dataSet()))
        edited.prepend({m_source, QString()});
    return edited;
}

bool DataSetAction::isAvailable(Kind kind, const ds::DataSet* data)
{
    if (!data || !data->isActive())
        return false;
    switch (kind) {
    case Kind::First:
    case Kind::Prior:
        // First and Prior are disabled on the first row, Next and Last on the last.
        return !data->isFirst();
    case Kind::Next:
    case Kind::Last:
        return !data->isLast();
    case Kind::Insert:
    case Kind::Append:
        return data->canAddRow();
    case Kind::Delete:
        return !data->isEmpty();
    case Kind::Post:
    case Kind::Cancel:
        return data->isEditing();
    }
    return false;
}

// A row another workstation changed since it was read: the user may see it as it is stored now.
void DataSetAction::reportFailure(ds::DataSet& data, const std::exception& error)
{
    const auto* conflict = dynamic_cast<const ds::ConflictError*>(&error);
    if (!conflict) {
        // Anything but a conflict is only shown.
        showError(error, parentWidget());
        return;
    }
    const QString question =
        conflict->message() +
        QStringLiteral("\n\nShow the record as it is stored now? What you typed here is then discarded.");
    // Yes reloads the row as stored, discarding the typed values; No leaves the row as typed.
    if (askQuestion(parentWidget(), question))
        runReporting([&] { data.reloadKeepingRow(); }, {}, parentWidget());
}

QWidget* DataSetAction::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

void DataSetAction::updateEnabled()
{
    setEnabled(actsOnThePage() ? !editedRecords().isEmpty() : isAvailable(m_kind, dataSet()));
}

void DataSetAction::saveThePage()
{
    for (const PageRecord& record : editedRecords()) {
        ds::DataSet* data = record.source->dataSet();
        // Posting one record can post another on the way, so records no longer editing are
        // skipped.
        if (!data->isEditing())
            continue; // saved on the way by an earlier one
        const bool saved = runReporting(
            [&] { data->post(); },
            m_errorHandler ? m_errorHandler : [&](const std::exception& e) { reportFailure(*data, e); });
        // The first failure stops the loop, leaving later records edited.
        if (!saved)
            break;
    }
}

void DataSetAction::cancelOnThePage()
{
    const QList<PageRecord> edited = editedRecords();
    for (const PageRecord& record : edited) {
        ds::DataSet* data = record.source->dataSet();
        if (!data->isEditing())
            continue;
        // The question is asked only when several records are edited and this one is named; No
        // leaves it edited.
        if (edited.size() > 1 && !record.name.isEmpty() &&
            !askQuestion(parentWidget(), QStringLiteral("Discard the changes to %1?").arg(record.name)))
            continue;
        runReporting([&] { data->cancel(); },
                     m_errorHandler ? m_errorHandler
                                    : [&](const std::exception& e) { showError(e, parentWidget()); });
    }
}

void DataSetAction::execute()
{
    if (actsOnThePage()) {
        // Nothing is edited any more: refresh the enabled state and stop without emitting
        // executed.
        if (editedRecords().isEmpty()) {
            updateEnabled();
            return;
        }
        if (m_kind == Kind::Post)
            saveThePage();
        else
            cancelOnThePage();
        updateEnabled();
        // Every record of the page saved (or the ones chosen discarded): the run succeeded.
        if (m_kind == Kind::Cancel || editedRecords().isEmpty())
            emit executed();
        return;
    }

    // The dataset as it is when the action runs, not when it was last enabled.
    ds::DataSet* data = dataSet();
    // The state may have changed since the action was last enabled, so availability is checked
    // again.
    if (!isAvailable(m_kind, data)) {
        updateEnabled();
        return;
    }
    // A delete asks first only when a confirmation text was set; No stops the run.
    if (m_kind == Kind::Delete && !m_confirmation.isEmpty()) {
        if (!askQuestion(parentWidget(), m_confirmation))
            return;
    }
    const bool done = runReporting(
        [&] { perform(*data); },
        m_errorHandler ? m_errorHandler : [&](const std::exception& e) { reportFailure(*data, e); });
    updateEnabled();
    // executed is emitted only when perform completed without a reported failure.
    if (done)
        emit executed();
}

void DataSetAction::perform(ds::DataSet& data)
{
    switch (m_kind) {
    case Kind::First:
        data.first();
        break;
    case Kind::Prior:
        data.prior();
        break;
    case Kind::Next:
        data.next();
        break;
    case Kind::Last:
        data.last();
        break;
    case Kind::Insert:
        data.insert();
        break;
    case Kind::Append:
        data.append();
        break;
    case Kind::Delete:
        data.remove();
        break;
    case Kind::Post:
        data.post();
        break;
    case Kind::Cancel:
        data.cancel();
        break;
    }
}

} // namespace dbw
