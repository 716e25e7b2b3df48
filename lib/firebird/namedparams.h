#pragma once

#include <QString>
#include <QStringList>

namespace fb {

// A statement with ":NAME" parameters rewritten for the server, which only knows positional "?".
// A name may stand several times; each place gets its own position. Quoted strings, quoted identifiers
// and comments are left alone.
struct PositionalSql
{
    QString sql;
    QStringList names; // one entry per "?", in order, as written
};

PositionalSql toPositional(const QString& sql);

} // namespace fb
