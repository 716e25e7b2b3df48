/*
 * Saves a dataset's pending row as JSON and reads it back. valueToJson writes each value in a form
 * chosen by its field type; valueFromJson reads it back strictly and throws ds::Error naming the
 * field when the JSON type or text does not suit. valuesToJson and valuesFromJson apply these
 * across a row's value map, and pendingToJson and pendingFromJson add the row state, the
 * parameters and, for an edited row, the values as read.
 */
#include "lib/dataset/pendingjson.h"

#include "lib/dataset/error.h"

#include <QJsonValue>

namespace ds {

namespace {

// Fixed formats, not the ones in formats(), so a saved row reads back the same whatever display
// formats are set.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");

QJsonValue valueToJson(FieldType type, const QVariant& value)
{
    // No value becomes JSON null for every type; valueFromJson maps null back to an empty
    // QVariant.
    if (value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case FieldType::Integer:
        return QJsonValue(value.toLongLong());
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Date:
        return value.toDate().toString(kDateFormat);
    case FieldType::Time:
        return value.toTime().toString(kTimeFormat);
    case FieldType::DateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Binary:
        return QString::fromLatin1(value.toByteArray().toBase64());
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return value.toString();
}

QVariant valueFromJson(const Field& field, const QJsonValue& json)
{
    // A null is accepted for any field type without further checks.
    if (json.isNull())
        return {};
    const auto wrong = [&] {
        return Error(QStringLiteral("The value of %1 does not suit the field.").arg(field.fieldName()));
    };
    QVariant value;
    switch (field.type()) {
    case FieldType::Integer:
        // The JSON must be a number with no fraction: 3.5 does not equal its integer reading, so
        // it is refused.
        if (!json.isDouble() || json.toDouble() != double(json.toInteger()))
            throw wrong();
        value = QVariant::fromValue<qint64>(json.toInteger());
        break;
    case FieldType::Float:
        if (!json.isDouble())
            throw wrong();
        value = json.toDouble();
        break;
    case FieldType::Date:
        // Dates and times are parsed here without checking the JSON type; the shared check after
        // the switch refuses non-strings and text that did not parse.
        value = QDate::fromString(json.toString(), kDateFormat);
        break;
    case FieldType::Time:
        value = QTime::fromString(json.toString(), kTimeFormat);
        break;
    case FieldType::DateTime:
        value = QDateTime::fromString(json.toString(), Qt::ISODateWithMs);
        break;
    case FieldType::Boolean:
        if (!json.isBool())
            throw wrong();
        value = json.toBool();
        break;
    case FieldType::Binary: {
        // Aborting on decoding errors makes malformed Base64 a failed decode rather than a partial
        // byte array.
        const auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!json.isString() || !decoded)
            throw wrong();
        value = *decoded;
        break;
    }
    case FieldType::Text:
    case FieldType::Memo:
        if (!json.isString())
            throw wrong();
        value = json.toString();
        break;
    }
    // One validity check for the three date and time types: an unparsable string gives an invalid
    // value, which is refused here.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QTime ||
        value.typeId() == QMetaType::QDateTime) {
        const bool valid = value.typeId() == QMetaType::QDate   ? value.toDate().isValid()
                           : value.typeId() == QMetaType::QTime ? value.toTime().isValid()
                                                                : value.toDateTime().isValid();
        if (!json.isString() || !valid)
            throw wrong();
    }
    return value;
}

QJsonObject valuesToJson(const DataSet& dataSet, const QVariantMap& values)
{
    QJsonObject json;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        json.insert(it.key(), valueToJson(dataSet.fieldByName(it.key())->type(), it.value()));
    return json;
}

QVariantMap valuesFromJson(const DataSet& dataSet, const QJsonValue& json)
{
    // A missing or non-object "values" entry is refused rather than read as an empty row.
    if (!json.isObject())
        throw Error(QStringLiteral("The values of a row of %1 are missing.").arg(dataSet.name()));
    QVariantMap values;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const Field* field = dataSet.findField(it.key());
        // Unknown names and lookup fields are both refused, since a lookup field has no column of
        // its own to restore.
        if (!field || field->isLookup())
            throw Error(QStringLiteral("%1 has no field %2.").arg(dataSet.name(), it.key()));
        values.insert(field->fieldName(), valueFromJson(*field, it.value()));
    }
    return values;
}

} // namespace

QJsonObject pendingToJson(const DataSet& dataSet, const DataSet::Pending& row)
{
    QJsonObject json;
    // pendingFromJson does not read this name back: the caller picks the dataset it passes in.
    json.insert(QStringLiteral("dataSet"), dataSet.name());
    // Only Edit is written as "edit"; any other state is written as "insert".
    json.insert(QStringLiteral("state"),
                row.state == DataSet::State::Edit ? QStringLiteral("edit") : QStringLiteral("insert"));
    // Parameters are converted generically from their variants, not by field type as the values
    // are.
    json.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(row.params));
    json.insert(QStringLiteral("values"), valuesToJson(dataSet, row.values));
    if (row.state == DataSet::State::Edit)
        json.insert(QStringLiteral("asRead"), valuesToJson(dataSet, row.asRead));
    return json;
}

DataSet::Pending pendingFromJson(const DataSet& dataSet, const QJsonObject& json)
{
    DataSet::Pending row;
    const QString state = json.value(QStringLiteral("state")).toString();
    if (state == QLatin1String("edit"))
        row.state = DataSet::State::Edit;
    else if (state == QLatin1String("insert"))
        row.state = DataSet::State::Insert;
    else
        throw Error(QStringLiteral("A row of %1 is neither edited nor new.").arg(dataSet.name()));
    const QJsonValue params = json.value(QStringLiteral("params"));
    // An absent "params" gives an empty map; present but not an object is refused.
    if (!params.isUndefined() && !params.isObject())
        throw Error(QStringLiteral("The parameters of a row of %1 are not readable.").arg(dataSet.name()));
    row.params = params.toObject().toVariantMap();
    row.values = valuesFromJson(dataSet, json.value(QStringLiteral("values")));
    if (row.state == DataSet::State::Edit) {
        row.asRead = valuesFromJson(dataSet, json.value(QStringLiteral("asRead")));
        // Every key field must be in the values as read and not null: for a dataset keyed on ID,
        // an edited row whose asRead lacks ID throws.
        for (const QString& key : dataSet.keyFields())
            if (!row.asRead.contains(key) || row.asRead.value(key).isNull())
                throw Error(QStringLiteral("An edited row of %1 has no key.").arg(dataSet.name()));
    }
    return row;
}

} // namespace ds
