#pragma once

#include <QString>
#include <QVariant>

namespace ludora::report {

// The program's short date format.
inline constexpr char shortDateFormat[] = "dd/MM/yyyy";

// The locale's long time format without its time-zone part (a time of day has none).
QString longTimeFormat();

// Dates as dd/mm/yyyy, times in the long time format, anything else as its text; null and invalid
// dates and times as an empty text.
QString defaultDisplayText(const QVariant& value);

// An edit mask in the common notation ("!\(99\) 0009-0000;0; "): inserts the mask's literal characters
// into a value stored without them. "!" fills the value in from the right, so a short value leaves
// blanks at the start. A mask that stores its literals (";1") leaves the value as it is. A pattern with
// a longer form after a bar ("!\(99\) 0009-0000|!\(99\) 00000-0000;0; ") lays a value out in the first
// form with room for it: a phone number of ten digits, or of eleven.
QString applyEditMask(const QString& mask, const QString& value);

// A number pattern such as "(##) ####-####": when the value reads as a whole number, its digits fill the
// '#' and '0' places from the right; leading zeros are dropped, a '#' without a digit prints nothing, a
// '0' prints 0, the leftmost place takes any digits left over, and literal characters always print.
// An empty value prints nothing; a value that is not a number prints as stored.
QString applyNumberPattern(const QString& pattern, const QString& value);

// A text object's format: "mask:<edit mask>" or "number:<pattern>", applied to a raw value.
bool isValidFormat(const QString& format);
QString applyFormat(const QString& format, const QVariant& value);

} // namespace ludora::report
