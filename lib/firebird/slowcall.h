#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace fb {

// A call to the server that has gone unanswered for longer than its connection's patience, as the
// thread that waits for it sees it. Lives on that thread while its handler runs.
class SlowCall : public QObject
{
    Q_OBJECT

public:
    // `stop`: what giving up does at once (asks the server to cancel the call).
    explicit SlowCall(std::function<void()> stop);

    bool isFinished() const { return m_finished; }
    bool isStopped() const { return m_stopped; }
    // Gives up waiting: the server is asked to cancel the call; a link that does not answer that either
    // is dropped a moment later, and an attachment still being made is let go. The call then fails, as
    // over a lost connection unless the server cancelled it in time. The handler should return soon after.
    void stopWaiting();
    // Called by the connection, on the waiting thread, once the call has returned.
    void markFinished();

signals:
    // The call returned; emitted on the waiting thread, from its event loop.
    void finished();

private:
    std::function<void()> m_stop;
    bool m_finished = false;
    bool m_stopped = false;
};

// Told of a call that takes long, on the thread that made it. It returns once the call has finished or
// after stopWaiting(); returning earlier stops waiting as well. While it runs (typically an event loop
// behind a dialog), calls on the same connection from that thread fail at once.
using SlowCallHandler = std::function<void(SlowCall&)>;

// How long a call runs before the handler is told; the connect timeout (10 s) is longer, so that an
// attachment that does not come is waited for the same way.
inline constexpr std::chrono::milliseconds kDefaultPatience{3000};

} // namespace fb
