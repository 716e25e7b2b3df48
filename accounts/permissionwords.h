#pragma once

#include <QString>

namespace accounts {

// A refusal of the account's privileges in the user's words, from the server's text: "no permission
// for SELECT access to TABLE CONSULTA" is "Your account may not read session notes." Empty when the text
// is not such a refusal.
QString permissionWords(const QString& serverText);

// What the account may not read of a table, in the user's words ("session notes").
QString tableWords(const QString& table);

} // namespace accounts
