/*
 * Converts dates to and from a day count measured from dayCountEpoch, with kNoDate for an invalid
 * date. It also gives an approximate age in years and months, formats dates with the short date
 * format, and parses day/month/year text.
 */
#include "lib/dataset/datevalue.h"

#include "lib/dataset/formats.h"

#include <QStringList>

namespace ds {

QDate dayCountEpoch()
{
    return QDate(1899, 12, 30);
}

DayCount toDayCount(const QDate& date)
{
    return date.isValid() ? DayCount(dayCountEpoch().daysTo(date)) : kNoDate;
}

QDate fromDayCount(DayCount days)
{
    return days == kNoDate ? QDate() : calendarDate(days);
}

QDate calendarDate(DayCount days)
{
    return dayCountEpoch().addDays(days);
}

std::optional<Age> ageBetween(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return std::nullopt;
    const DayCount days = toDayCount(to) - toDayCount(from);
    // Uses 365-day years and 30-day months and ignores leap days: 800 days gives 2 years and 70
    // days left over, so 2 months.
    return Age{days / 365, days % 365 / 30};
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(formats().shortDate) : QString();
}

namespace {

// A number of digits only; -1 when the part is empty or holds anything else.
int numberOf(const QString& part)
{
    if (part.isEmpty())
        return -1;
    for (QChar c : part)
        if (c < u'0' || c > u'9')
            return -1;
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

std::optional<QDate> readDate(const QString& text, int currentYear)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    const QString yearText = parts[2].trimmed();
    const int day = numberOf(parts[0].trimmed());
    const int month = numberOf(parts[1].trimmed());
    int year = numberOf(yearText);
    // A year of more than four digits is refused; a three-digit year is taken as written.
    if (day < 0 || month < 0 || year < 0 || yearText.size() > 4)
        return std::nullopt;
    // A one- or two-digit year is placed within the hundred years that start 50 before
    // currentYear. With 2000 the start is 1950, so 30 becomes 2030 and 75 becomes 1975.
    if (yearText.size() <= 2) {
        const int start = currentYear - 50;
        year += start / 100 * 100;
        if (year < start)
            year += 100;
    }
    // An impossible day or month, such as 31/02, makes the date invalid and yields nullopt.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace ds
