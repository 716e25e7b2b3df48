/*
 * Keeps two one-way flags: the stop action runs at most once and not after the call finished, and
 * finished() is emitted at most once.
 */
#include "lib/firebird/slowcall.h"

#include <utility>

namespace fb {

SlowCall::SlowCall(std::function<void()> stop) : m_stop(std::move(stop)) {}

void SlowCall::stopWaiting()
{
    if (m_stopped || m_finished)
        return;
    m_stopped = true;
    if (m_stop)
        m_stop();
}

void SlowCall::markFinished()
{
    if (std::exchange(m_finished, true))
        return;
    emit finished();
}

} // namespace fb
