#pragma once

#include <QString>

// The names of what keeps the history of changes in the database.
namespace history {

// The table of the history: one row for each insert, change and delete of a row of any other table.
inline const QString kTable = QStringLiteral("AUDITORIA");
// Its numbers.
inline const QString kGenerator = QStringLiteral("GEN_AUDITORIA");
// The history as the program's roles read it: the rows of the tables the role itself may read.
inline const QString kReadableView = QStringLiteral("AUDITORIA_LEGIVEL");
// The trigger that refuses every change and delete of the history, whoever asks.
inline const QString kGuardTrigger = QStringLiteral("AUDITORIA_IMUTAVEL");
// The trigger that writes the history of one table.
inline QString triggerName(const QString& table)
{
    return QStringLiteral("AUD_") + table;
}
// Set in a transaction that brings a deleted row back: the number of the history row of its deletion,
// which the insert's history row then names.
inline const QString kRestoreContext = QStringLiteral("LUDORA_RESTORE");

} // namespace history
