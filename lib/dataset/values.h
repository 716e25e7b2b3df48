#pragma once

#include "lib/dataset/field.h"
#include "lib/firebird/resultset.h"

#include <QCollator>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

namespace ds {

FieldType fieldTypeOf(fb::ColumnType type);

// The value as the field type stores it; empty text becomes no value. Throws ds::Error when it
// cannot be converted.
QVariant coerce(FieldType type, const QVariant& value);

// Equal as keys: numbers by value, everything else by its text.
bool sameValue(const QVariant& a, const QVariant& b);

// The collation of the user's locale (Portuguese of Brazil where none is set), case as a secondary
// difference.
const QCollator& collator();

// Row order: empty values before all others, numbers, dates and times by value, texts by collation.
int compareValues(FieldType type, const QVariant& a, const QVariant& b);

// The order of a stable sort of rows by keys of the given types, `valueAt` giving a row's value of a
// key: the index of the row that goes first, then the next. The rows stay where they are.
std::vector<int> sortOrder(int rowCount, const QVector<FieldType>& types,
                           const std::function<const QVariant&(int row, int key)>& valueAt);

} // namespace ds
