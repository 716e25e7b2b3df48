#pragma once

#include "lib/dataset/dataset.h"
#include "lib/report/data_source.h"

#include <QString>
#include <QVariant>

// A dataset as the report engine reads it: the rows of the dataset in its own order, a field by its
// name. A template sees it under the name the caller gives it in the run's data sources.
//
// A text shows the field's display text (the field's display text reaction where it has one, dates in
// the program's short date format), with the field's edit mask applied to a stored value, so a phone
// stored as digits prints with its brackets and hyphen. An empty value prints nothing. A field the
// dataset does not have prints nothing, as in any other data source.
class ReportDataSet : public ludora::report::ReportDataSource
{
public:
    explicit ReportDataSet(ds::DataSet& dataSet) : m_dataSet(dataSet) {}

    ds::DataSet& dataSet() const { return m_dataSet; }

    // Opens the dataset unless it is open already and moves it to its first row; it stays open after
    // the run.
    void open() override;
    int rowCount() const override { return m_dataSet.rowCount(); }
    QVariant value(int row, const QString& field) const override;
    QString displayText(int row, const QString& field) const override;

private:
    const ds::Field* rowField(int row, const QString& field) const;

    ds::DataSet& m_dataSet;
};
