#pragma once

#include "lib/dataset/dataset.h"

#include <QJsonObject>

namespace ds {

// A dataset's pending row as JSON, every value in a form that keeps its type: numbers, dates as
// yyyy-MM-dd, times as HH:mm:ss.zzz, binary values in Base64, no value as null.
QJsonObject pendingToJson(const DataSet& dataSet, const DataSet::Pending& row);
// The row back for `dataSet`: throws ds::Error, naming what is wrong, when the state is neither edit nor
// insert, a field is not one of the dataset's or a value does not suit its field.
DataSet::Pending pendingFromJson(const DataSet& dataSet, const QJsonObject& json);

} // namespace ds
