#include "lib/dataset/datasource.h"

namespace ds {

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent) { setDataSet(dataSet); }

void DataSource::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    for (const auto& link : m_links)
        disconnect(link);
    m_links.clear();
    m_dataSet = dataSet;
    if (dataSet) {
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
