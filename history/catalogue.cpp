/*
 * Reads the shape of the database's own tables from the server's system catalogue. One query lists
 * every stored column of every table in table and position order, each mapped to a ColumnKind.
 * That query leaves out system tables, views, computed columns and the history table. A second
 * query adds the primary-key columns in key order. Both run under one fb::SharedReads; readTables
 * asks for every table and readTable filters both queries by name.
 */
#include "history/catalogue.h"

#include "history/names.h"
#include "lib/firebird/connection.h"

#include <QHash>

namespace history {

namespace {

// The server's type codes (RDB$FIELDS.RDB$FIELD_TYPE).
ColumnKind kindOf(int type, int subType, int scale)
{
    switch (type) {
    case 7:  // SMALLINT
    case 8:  // INTEGER
    case 16: // BIGINT
        // A scaled integer holds decimals, so it is kept as Other, the way the server writes it as
        // text.
        return scale == 0 ? ColumnKind::Integer : ColumnKind::Other;
    case 14: // CHAR
    case 37: // VARCHAR
        return ColumnKind::Text;
    case 12:
        return ColumnKind::Date;
    case 13:
        return ColumnKind::Time;
    case 35:
        return ColumnKind::Timestamp;
    case 261:
        // Blob subtype 1 is text and is kept whole; any other blob is skipped.
        return subType == 1 ? ColumnKind::Memo : ColumnKind::Skipped;
    default:
        return ColumnKind::Other;
    }
}

// %1 takes the history table's name, which readTables therefore never lists; %2 takes the optional
// filter by table.
const QString kColumnsSql = QStringLiteral(
    "select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
    "coalesce(f.RDB$FIELD_SUB_TYPE, 0), coalesce(f.RDB$FIELD_SCALE, 0), coalesce(f.RDB$CHARACTER_LENGTH, 0) "
    "from RDB$RELATION_FIELDS rf join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
    "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$VIEW_BLR is null and f.RDB$COMPUTED_BLR is null "
    "and r.RDB$RELATION_NAME <> '%1' %2 order by rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION");

const QString kKeysSql = QStringLiteral(
    "select trim(rc.RDB$RELATION_NAME), trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS rc "
    "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
    "where rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' %1 order by rc.RDB$RELATION_NAME, s.RDB$FIELD_POSITION");

QList<TableShape> read(fb::Connection& c, const QString& only)
{
    const fb::SharedReads together(c);
    const fb::Params params{{QStringLiteral("T"), only}};
    const QString one = only.isEmpty() ? QString() : QStringLiteral("and rf.RDB$RELATION_NAME = :T");
    QList<TableShape> tables;
    // Table name to index in `tables`, so columns collect under one entry while the list keeps the
    // query's order.
    QHash<QString, qsizetype> at;
    for (const fb::Row& row : c.select(kColumnsSql.arg(kTable, one), only.isEmpty() ? fb::Params{} : params).rows) {
        const QString table = row.value(0).toString();
        if (!at.contains(table)) {
            at.insert(table, tables.size());
            tables.append({table, {}, {}});
        }
        tables[at.value(table)].columns.append(
            {row.value(1).toString(), kindOf(row.value(2).toInt(), row.value(3).toInt(), row.value(4).toInt()),
             row.value(5).toInt()});
    }
    const QString oneKey = only.isEmpty() ? QString() : QStringLiteral("and rc.RDB$RELATION_NAME = :T");
    // Key rows of a table the first query left out, such as the history table, are dropped.
    for (const fb::Row& row : c.select(kKeysSql.arg(oneKey), only.isEmpty() ? fb::Params{} : params).rows)
        if (at.contains(row.value(0).toString()))
            tables[at.value(row.value(0).toString())].key.append(row.value(1).toString());
    return tables;
}

} // namespace

const Column* TableShape::column(const QString& name) const
{
    for (const Column& c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QList<TableShape> readTables(fb::Connection& c)
{
    return read(c, QString());
}

TableShape readTable(fb::Connection& c, const QString& table)
{
    const QList<TableShape> tables = read(c, table);
    // An unknown name gives a shape with that name and no columns; callers test columns.isEmpty().
    return tables.isEmpty() ? TableShape{table, {}, {}} : tables.first();
}

} // namespace history
