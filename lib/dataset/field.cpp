/*
 * Field is one column's view onto its owning DataSet: it keeps only its definition and column
 * index, and every read or write goes through the owner by row, so the current row and edit buffer
 * live in the DataSet. Text entry and display can be taken over by the onGetText and onSetText
 * reactions; otherwise formatValue and parseText convert using the program-wide formats and
 * coerce.
 */
#include "lib/dataset/field.h"

#include "lib/dataset/dataset.h"
#include "lib/dataset/error.h"
#include "lib/dataset/formats.h"
#include "lib/dataset/values.h"

namespace ds {

Field::Field(DataSet& owner, FieldDef def, int index) : m_owner(owner), m_def(std::move(def)), m_index(index)
{
}

// An explicit width wins. A text field otherwise takes its size or its label length, whichever is
// larger: size 5 with label "Surname" gives 7. Dates take 10 (dd/MM/yyyy) and times 8 (HH:mm:ss).
int Field::displayWidth() const
{
    if (m_def.displayWidth > 0)
        return m_def.displayWidth;
    switch (m_def.type) {
    case FieldType::Text:
        return std::max(m_def.size, int(displayLabel().size()));
    case FieldType::Date:
        return 10;
    case FieldType::Time:
        return 8;
    default:
        return std::max(10, int(displayLabel().size()));
    }
}

QVariant Field::value() const
{
    return m_owner.value(m_owner.currentRow(), m_index);
}

QVariant Field::value(int row) const
{
    return m_owner.value(row, m_index);
}

// isEmptyValue counts empty text as null too, so a blank text field reads as null.
bool Field::isNull() const
{
    return isEmptyValue(value());
}

QString Field::asString() const
{
    return formatValue(value());
}

qint64 Field::asInteger() const
{
    return value().toLongLong();
}

QDate Field::asDate() const
{
    return value().toDate();
}

QTime Field::asTime() const
{
    return value().toTime();
}

QVariant Field::oldValue() const
{
    return m_owner.oldValue(m_index);
}

void Field::setValue(const QVariant& value)
{
    m_owner.setFieldValue(*this, value);
}

QString Field::displayText(int row) const
{
    // When a reaction is set it replaces the default formatting for every row, including the edit
    // text.
    if (onGetText)
        return onGetText(*this, row);
    return formatValue(value(row));
}

QString Field::displayText() const
{
    return displayText(m_owner.currentRow());
}

void Field::setText(const QString& text)
{
    if (onSetText)
        onSetText(*this, text);
    else
        setValue(parseText(text));
}

QString Field::formatValue(const QVariant& v) const
{
    // A missing value gives empty text before the type switch, so a null Boolean shows nothing
    // rather than "False".
    if (v.isNull())
        return {};
    switch (m_def.type) {
    case FieldType::Date:
        return v.toDate().toString(formats().shortDate);
    case FieldType::Time:
        return v.toTime().toString(formats().longTime);
    case FieldType::DateTime:
        return v.toDateTime().toString(formats().shortDate + u' ' + formats().longTime);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QVariant Field::parseText(const QString& text) const
{
    // Text and Memo keep the typed text exactly, blanks included. Other types are trimmed first,
    // so " 12 " becomes 12 and blank input becomes empty text, which coerce turns into no value.
    if (m_def.type == FieldType::Text || m_def.type == FieldType::Memo)
        return text;
    return coerce(m_def.type, text.trimmed());
}

} // namespace ds
