/*
 * Display text defaults to defaultDisplayText of the raw value. The in-memory table gives a null
 * QVariant for an out-of-range row or a missing field.
 */
#include "lib/report/data_source.h"

#include "lib/report/display_format.h"

namespace ludora::report {

QString ReportDataSource::displayText(int row, const QString& field) const
{
    return defaultDisplayText(value(row, field));
}

QVariant ReportTable::value(int row, const QString& field) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    return rows_.at(row).value(field);
}

} // namespace ludora::report
