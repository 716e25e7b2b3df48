#pragma once

namespace fb {
class Connection;
}

// The history of changes as the schema upgrade brings it about: the history table with its numbers and
// indexes, the guard that refuses every change and delete of it, the view through which the program's
// roles read it (each the rows of the tables it may read), and on every other table a trigger that
// writes a history row in the transaction of each insert, change and delete.
namespace history {

// Whether all of it is in place, every trigger active, made for its table as the table is now, and
// granted what it writes with. A few selects of the catalogue (any account may ask).
bool historyUpToDate(fb::Connection& c);
// Creates what is missing and makes anew a trigger that no longer fits its table. Changes nothing that
// is already so. Needs the rights of the database's administrator.
void ensureHistory(fb::Connection& c);

} // namespace history
