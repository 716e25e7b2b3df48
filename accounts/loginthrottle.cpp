/*
 * Counts wrong passwords in a row in QSettings and derives from that count how long the next try
 * must wait. refused() adds one and stamps the time in UTC from the injected clock, accepted()
 * removes both keys, and secondsToWait() reads them back.
 */
#include "accounts/loginthrottle.h"

#include <QSettings>

namespace accounts {

namespace {

const QString kRefusedKey = QStringLiteral("login/refusedInARow");
const QString kLastKey = QStringLiteral("login/lastRefused");
constexpr qint64 kFirstWaitSeconds = 30;
constexpr qint64 kLongestWaitSeconds = 15 * 60;

} // namespace

LoginThrottle::LoginThrottle(Clock clock) : m_clock(std::move(clock)) {}

void LoginThrottle::refused()
{
    QSettings settings;
    settings.setValue(kRefusedKey, settings.value(kRefusedKey, 0).toInt() + 1);
    settings.setValue(kLastKey, m_clock().toUTC());
}

void LoginThrottle::accepted()
{
    QSettings settings;
    settings.remove(kRefusedKey);
    settings.remove(kLastKey);
}

int LoginThrottle::secondsToWait() const
{
    QSettings settings;
    const int refused = settings.value(kRefusedKey, 0).toInt();
    if (refused < kFreeTries)
        return 0;
    // With kFreeTries 5, five refusals give 30 s, six give 60 and seven give 120. Ten would give
    // 960, which is capped at 900.
    qint64 wait = kFirstWaitSeconds;
    for (int extra = kFreeTries; extra < refused && wait < kLongestWaitSeconds; ++extra)
        wait *= 2;
    wait = qMin(wait, kLongestWaitSeconds);
    const QDateTime last = settings.value(kLastKey).toDateTime();
    // Without a valid stamp the whole wait counts as passed, so the result is 0. A stamp in the
    // future makes passed negative, and the bound then caps the result at the full wait.
    const qint64 passed = last.isValid() ? last.secsTo(m_clock().toUTC()) : wait;
    return int(qBound<qint64>(0, wait - passed, wait));
}

} // namespace accounts
