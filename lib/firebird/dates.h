#pragma once

#include <QDate>
#include <QTime>

namespace fb {

// The program counts dates as whole days from 30/12/1899, 0 standing for "no date". The server counts
// days from 17/11/1858. Every conversion between the three forms lives here.
using DayCount = int;

constexpr int kServerDayOffset = 15018; // days from 17/11/1858 to 30/12/1899

inline QDate dayCountEpoch()
{
    return QDate(1899, 12, 30);
}
inline DayCount toDayCount(const QDate& date)
{
    return date.isValid() ? int(dayCountEpoch().daysTo(date)) : 0;
}
inline QDate fromDayCount(DayCount days)
{
    return days == 0 ? QDate() : dayCountEpoch().addDays(days);
}

inline int toServerDate(const QDate& date)
{
    return int(dayCountEpoch().daysTo(date)) + kServerDayOffset;
}
inline QDate fromServerDate(int serverDays)
{
    return dayCountEpoch().addDays(serverDays - kServerDayOffset);
}

// The server keeps times in ten-thousandths of a second since midnight.
inline unsigned toServerTime(const QTime& time)
{
    return unsigned(time.msecsSinceStartOfDay()) * 10u;
}
inline QTime fromServerTime(unsigned fractions)
{
    return QTime::fromMSecsSinceStartOfDay(int(fractions / 10u));
}

} // namespace fb
