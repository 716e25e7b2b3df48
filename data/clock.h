#pragma once

#include <QDateTime>

#include <functional>

// Today's date and the time of day come from here, so that tests can fix them.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}
