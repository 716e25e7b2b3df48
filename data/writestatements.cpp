/*
 * Builds an ID-keyed table's write statements from its columns: for table T with A and B, INSERT
 * INTO T (T.A, T.B) VALUES (:A, :B), UPDATE T SET T.A = :A, T.B = :B WHERE T.ID = :OLD_ID, and the
 * matching DELETE.
 */
#include "data/writestatements.h"

ds::WriteStatements keyedById(const QString& table, const QStringList& columns)
{
    QStringList qualified, params, assignments;
    for (const QString& c : columns) {
        qualified << table + u'.' + c;
        params << u':' + c;
        assignments << QStringLiteral("%1.%2 = :%2").arg(table, c);
    }
    return {
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, qualified.join(", "), params.join(", ")),
        QStringLiteral("UPDATE %1 SET %2 WHERE %1.ID = :OLD_ID").arg(table, assignments.join(", ")),
        QStringLiteral("DELETE FROM %1 WHERE %1.ID = :OLD_ID").arg(table),
    };
}
