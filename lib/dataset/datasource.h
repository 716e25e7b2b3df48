#pragma once

#include "lib/dataset/dataset.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace ds {

// The link between a dataset and the controls bound to it. The dataset behind it may change at run
// time; controls follow through dataSetChanged.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(DataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    DataSet::State state() const { return m_dataSet ? m_dataSet->state() : DataSet::State::Inactive; }

    // Controls hand over text they hold but have not written yet (or refuse it by throwing) when the
    // dataset is about to save; `owner` going away removes its updater.
    void setRecordUpdater(QObject* owner, std::function<void()> updater);
    void removeRecordUpdater(QObject* owner);
    void updateRecord();

signals:
    void dataSetChanged(ds::DataSet* dataSet);
    void stateChanged(ds::DataSet::State state);
    // The current row moved, or field values of it changed (field is null for the whole row).
    void dataChanged(ds::Field* field);
    void focusFieldRequested(ds::Field* field);

private:
    QPointer<DataSet> m_dataSet;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_updaters;
    QList<QMetaObject::Connection> m_links;
};

} // namespace ds
