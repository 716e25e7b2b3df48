/*
 * Binds a data source to one dataset at a time. Switching detaches from the old dataset, cuts the
 * signal links made for it, attaches to the new one and forwards its state, row, field and focus
 * signals. It then announces the new dataset, its state and a whole-row change, so controls
 * refresh even when the new dataset is null.
 */
#include "lib/dataset/datasource.h"

namespace ds {

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detachSource(this);
}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachSource(this);
    // The previous dataset may still exist, and its old connections would otherwise keep feeding
    // this source.
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        dataSet->attachSource(this);
        m_links << connect(dataSet, &DataSet::stateChanged, this, &DataSource::stateChanged)
                << connect(dataSet, &DataSet::currentChanged, this, [this] { emit dataChanged(nullptr); })
                << connect(dataSet, &DataSet::fieldChanged, this, &DataSource::dataChanged)
                << connect(dataSet, &DataSet::focusFieldRequested, this, &DataSource::focusFieldRequested);
    }
    emit dataSetChanged(dataSet);
    emit stateChanged(state());
    emit dataChanged(nullptr);
}

} // namespace ds

namespace ds {

void DataSource::setRecordUpdater(QObject* owner, std::function<void()> updater)
{
    removeRecordUpdater(owner);
    m_updaters.append({owner, std::move(updater)});
}

void DataSource::removeRecordUpdater(QObject* owner)
{
    // Also prunes entries whose owner was destroyed (its QPointer reads null), so dead owners
    // leave no stale updaters behind.
    m_updaters.removeIf([owner](const auto& u) { return u.first == owner || !u.first; });
}

void DataSource::updateRecord()
{
    // Iterates a copy, so an updater that adds or removes updaters does not disturb the loop;
    // owners destroyed meanwhile are skipped.
    const auto updaters = m_updaters;
    for (const auto& [owner, update] : updaters)
        if (owner)
            update();
}

} // namespace ds
