#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ludora::report {

// The rows a template reads under a dataset name. The engine calls open() once at the start of a run,
// then reads rows 0 .. rowCount() - 1 in order; a field reference that is not inside a data band of its
// dataset reads row 0.
//
// A text shows displayText() of its fields. A text object with a format (display_format.h) formats
// value() instead: the raw value is a QString, a QDate, a QTime, a number, or null.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;

    // Makes the rows available (opens the query if it is not open). Throws std::exception on failure;
    // the run records the message and goes on as if the dataset were empty.
    virtual void open() {}
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;
    // Default: the value through defaultDisplayText() (dates dd/mm/yyyy, times in the long time format).
    virtual QString displayText(int row, const QString& field) const;
};

// Rows held in memory, for tests and for callers that gather their rows first.
class ReportTable : public ReportDataSource
{
public:
    ReportTable() = default;
    explicit ReportTable(QList<QVariantMap> rows) : rows_(std::move(rows)) {}

    void append(const QVariantMap& row) { rows_.append(row); }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, const QString& field) const override;

private:
    QList<QVariantMap> rows_;
};

} // namespace ludora::report
