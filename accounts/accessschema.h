#pragma once

namespace fb {
class Connection;
}

// The program's roles and their privileges in a database, as the schema upgrade brings them about.
namespace accounts {

// Creates the roles that are missing and grants each its privileges on the tables and generators (and on
// the history of changes, brought about first: history/);
// takes from PUBLIC whatever it was given on the program's tables. Changes nothing that is already so.
// Needs the rights of the database's administrator (the server's administrator, or role RDB$ADMIN).
void ensureAccess(fb::Connection& c);
// Whether every role and privilege is in place and PUBLIC holds nothing (any account may ask).
bool accessUpToDate(fb::Connection& c);

} // namespace accounts
