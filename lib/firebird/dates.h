#pragma once

#include <QDate>
#include <QTime>

namespace fb {

// The server counts dates in days from 17/11/1858 (the modified Julian day) and times of day in
// ten-thousandths of a second since midnight. The program's own date value lives above this layer.
constexpr qint64 kServerDateJulianDay = 2400001; // Julian day of 17/11/1858

inline int toServerDate(const QDate& date)
{
    return int(date.toJulianDay() - kServerDateJulianDay);
}
inline QDate fromServerDate(int serverDays)
{
    return QDate::fromJulianDay(serverDays + kServerDateJulianDay);
}

inline unsigned toServerTime(const QTime& time)
{
    return unsigned(time.msecsSinceStartOfDay()) * 10u;
}
inline QTime fromServerTime(unsigned fractions)
{
    return QTime::fromMSecsSinceStartOfDay(int(fractions / 10u));
}

} // namespace fb
