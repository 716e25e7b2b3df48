#pragma once

#include "lib/dataset/dataset.h"

#include <QStringList>

// Insert, modify and delete of a table keyed by ID, the columns in statement order, each written from
// the parameter of its name; the row is found by OLD_ID.
ds::WriteStatements keyedById(const QString& table, const QStringList& columns);
