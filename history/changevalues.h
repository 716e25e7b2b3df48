#pragma once

#include "history/catalogue.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The values a history row keeps of a row: column names with their text, or null. Written by the
// triggers as "NAME LENGTH:VALUE\n" lines ("NAME -\n" for a null), read back exactly here.
namespace history {

struct Value
{
    QString column;
    std::optional<QString> text; // none: null
};
using Values = QList<Value>;

Values decodeValues(const QString& encoded);
QString encodeValues(const Values& values);
const Value* findValue(const Values& values, const QString& column);

// A value of the program (number, text, date, time) as the triggers write it as text: dates
// yyyy-mm-dd, times hh:mm:ss.ffff.
std::optional<QString> valueText(const QVariant& value);
// The text back as a value of the column's kind, for a row put back.
QVariant typedValue(const std::optional<QString>& text, ColumnKind kind);

} // namespace history
