#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Connection;
}

namespace history {

// How the history writes a column's value as text, and reads it back.
enum class ColumnKind
{
    Integer,
    Text,
    Date,
    Time,
    Timestamp,
    Memo,   // a text blob, kept whole
    Other,  // kept as the server writes it as text (numbers with decimals, booleans)
    Skipped // binary blobs: not kept
};

struct Column
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int length = 0; // characters of a text column
};

// A table of the database as the history sees it: its columns in order and its primary key.
struct TableShape
{
    QString name;
    QList<Column> columns;
    QStringList key;

    const Column* column(const QString& name) const;
    bool has(const QString& column) const { return this->column(column) != nullptr; }
};

// Every table of the database but the history itself, as the catalogue says now, by name.
QList<TableShape> readTables(fb::Connection& c);
// One of them; an empty shape (no columns) when there is no such table.
TableShape readTable(fb::Connection& c, const QString& table);

} // namespace history
