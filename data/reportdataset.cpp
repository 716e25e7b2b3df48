/*
 * Lets the report engine read a ds::DataSet by row index and field name; text goes through the
 * field's text reaction first, then its edit mask, then its own display text.
 */
#include "data/reportdataset.h"

#include "lib/report/display_format.h"

void ReportDataSet::open()
{
    if (!m_dataSet.isActive())
        m_dataSet.open();
    m_dataSet.first();
}

const ds::Field* ReportDataSet::rowField(int row, const QString& field) const
{
    // An out-of-range row and an unknown field both give null, which turns into an empty value or
    // an empty text.
    if (row < 0 || row >= m_dataSet.rowCount())
        return nullptr;
    return m_dataSet.findField(field);
}

QVariant ReportDataSet::value(int row, const QString& field) const
{
    const ds::Field* f = rowField(row, field);
    return f ? f->value(row) : QVariant();
}

QString ReportDataSet::displayText(int row, const QString& field) const
{
    const ds::Field* f = rowField(row, field);
    if (!f)
        return {};
    if (f->onGetText)
        return f->onGetText(*f, row);
    const QVariant stored = f->value(row);
    if (ds::isEmptyValue(stored))
        return {};
    if (!f->editMask().isEmpty())
        return ludora::report::applyEditMask(f->editMask(), stored.toString());
    return f->displayText(row);
}
