#pragma once

#include "lib/report/data_source.h"
#include "lib/report/template_model.h"

#include <QDate>
#include <QHash>
#include <QStringList>

namespace ludora::report {

using DataSources = QHash<QString, ReportDataSource*>;

// Turns a text object's text into what prints, reading each dataset at its current row.
class FieldResolver
{
public:
    FieldResolver(const DataSources& sources, QDate runDate) : sources_(sources), runDate_(runDate) {}

    // Opens every named dataset; returns what failed. A dataset that failed or is missing has no rows.
    QStringList open(const QStringList& datasetNames);

    int rowCount(const QString& dataset) const;
    void setCurrentRow(const QString& dataset, int row) { currentRows_[dataset] = row; }
    QString resolve(const QString& text, const QString& format) const;

private:
    QString fieldText(const QString& dataset, const QString& field, const QString& format) const;

    const DataSources& sources_;
    QDate runDate_;
    QHash<QString, int> rowCounts_;
    QHash<QString, int> currentRows_;
};

} // namespace ludora::report
