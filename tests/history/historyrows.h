/*
 * Reads the history table directly for tests, going around the program. historyMark reads the
 * history generator's current value without advancing it (gen_id with step 0). historySince then
 * returns every row with a higher ID, oldest first. It trims the padded columns, prefers the long
 * before/after column over the short one through coalesce, and decodes both into history::Values.
 * valueIn picks one column's text out of such values, or nullopt when the column is not among
 * them.
 */
#pragma once

#include "history/changevalues.h"
#include "history/names.h"
#include "lib/firebird/connection.h"

#include <QString>

// The history rows written since a mark, as a test reads them underneath the program.
struct HistoryRow
{
    QString user;
    QString role;
    QString address;
    QString program;
    QString table;
    QString key;
    QVariant patient;
    QString action;
    QVariant origin;
    history::Values before;
    history::Values after;
};

inline qint64 historyMark(fb::Connection& c)
{
    return c.select(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(history::kGenerator))
        .rows.value(0)
        .value(0)
        .toLongLong();
}

inline QList<HistoryRow> historySince(fb::Connection& c, qint64 mark)
{
    QList<HistoryRow> rows;
    for (const fb::Row& r :
         c.select(QStringLiteral(
                      "select trim(USUARIO), trim(PAPEL), ENDERECO, PROGRAMA, trim(TABELA), CHAVE, PACIENTE, "
                      "ACAO, ORIGEM, coalesce(ANTES_LONGO, ANTES), coalesce(DEPOIS_LONGO, DEPOIS) from %1 "
                      "where ID > :M "
                      "order by ID")
                      .arg(history::kTable),
                  {{QStringLiteral("M"), mark}})
             .rows)
        rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                     r.value(3).toString(), r.value(4).toString(), r.value(5).toString(), r.value(6),
                     r.value(7).toString(), r.value(8), history::decodeValues(r.value(9).toString()),
                     history::decodeValues(r.value(10).toString())});
    return rows;
}

inline std::optional<QString> valueIn(const history::Values& values, const QString& column)
{
    const history::Value* v = history::findValue(values, column);
    return v ? v->text : std::nullopt;
}
