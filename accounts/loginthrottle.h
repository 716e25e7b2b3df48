#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace accounts {

// Five wrong passwords in a row make the next try wait: 30 seconds, twice as long for each further
// wrong one, at most 15 minutes. Kept in the computer user's settings, so a new start does not skip it.
class LoginThrottle
{
public:
    using Clock = std::function<QDateTime()>;
    explicit LoginThrottle(Clock clock = [] { return QDateTime::currentDateTimeUtc(); });

    void refused();
    void accepted();
    // Seconds until the next try is let through; 0 when it may go now.
    int secondsToWait() const;

    static constexpr int kFreeTries = 5;

private:
    Clock m_clock;
};

} // namespace accounts
