#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace fb {

enum class ColumnType
{
    Integer,
    Float,
    Text,
    Date,
    Time,
    Timestamp,
    Memo,
    Binary,
    Boolean
};

// What the server says of one column of a select.
struct Column
{
    QString name;     // the alias, as the select names it
    QString field;    // the column of the table it comes from, if any
    QString relation; // that table, if any
    ColumnType type = ColumnType::Text;
    int length = 0; // characters, for text
    bool nullable = true;
};

// Values are null QVariants, qint64, double, bool, QString (text and memo), QDate, QTime, QDateTime
// or QByteArray (binary blobs).
using Row = QVector<QVariant>;

struct ResultSet
{
    QVector<Column> columns;
    QVector<Row> rows;

    int indexOf(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace fb
