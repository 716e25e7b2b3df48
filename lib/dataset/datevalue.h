#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace ds {

// The program's date value: whole days counted from 30/12/1899, 0 standing for "no date". Times of day
// are separate values. Controls and the data module hold dates in this form; QDate is its calendar view
// (an invalid QDate being no date).
using DayCount = int;
inline constexpr DayCount kNoDate = 0;

QDate dayCountEpoch();
// An empty (invalid) date gives kNoDate.
DayCount toDayCount(const QDate& date);
// kNoDate gives an empty (invalid) date.
QDate fromDayCount(DayCount days);
// The calendar day the count stands for, 30/12/1899 for kNoDate: the source of a value's year, month
// and day parts.
QDate calendarDate(DayCount days);

// An age as the program counts it: years of 365 days and, of the remaining days, months of 30.
struct Age
{
    int years = 0;
    int months = 0;

    friend bool operator==(const Age&, const Age&) = default;
};

// The whole days from `from` to `to`, split into an Age; both parts are truncated toward zero, so a
// `to` before `from` gives negative parts. No age when either date is empty.
std::optional<Age> ageBetween(const QDate& from, const QDate& to);

// The date in the program's short date format (dd/mm/yyyy); empty for no date.
QString dateText(const QDate& date);

// Reads a date typed as day/month/year: three numbers separated by '/', blanks around them skipped.
// A year of three or four digits is taken as written; one of one or two digits is placed in the hundred
// years that begin fifty years before `currentYear`. The day must exist in that month of that year.
std::optional<QDate> readDate(const QString& text, int currentYear);

} // namespace ds
