#pragma once

#include "history/catalogue.h"

#include <QList>
#include <QString>

// The trigger that writes the history of one table, made from the table's columns as they are now, so
// that it follows the schema: a column added later is kept once the upgrade makes the trigger anew.
//
// Values are kept as text, one line for each column, "NAME LENGTH:VALUE\n" (LENGTH counts the value's
// characters, so a value may hold line breaks), or "NAME -\n" for a null. An insert keeps the columns it
// gave a value, a delete every column the row held, a change only the columns it changed, before and
// after. A change that changed nothing leaves no row.
namespace history {

// From AS to the last END, as the server keeps it in RDB$TRIGGER_SOURCE.
QString triggerBody(const TableShape& table);
// CREATE OR ALTER TRIGGER ... with that body.
QString triggerStatement(const TableShape& table);

// What a table's trigger needs to be granted: the server's letter for it, the object, and the GRANT.
struct TriggerGrant
{
    QString privilege; // RDB$USER_PRIVILEGES.RDB$PRIVILEGE
    QString object;
    QString statement;
};
QList<TriggerGrant> triggerGrants(const TableShape& table);

} // namespace history
