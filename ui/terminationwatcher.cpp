/*
 * Turns termination signals into a Qt signal through a pipe: the handlers only write one byte to
 * its non-blocking write end, and a socket notifier on the read end, on the event thread, drains
 * it and emits terminationRequested the first time. The pipe and handlers are process-wide; the
 * destructor restores default handling before closing the pipe.
 */
#include "ui/terminationwatcher.h"

#include "lib/firebird/signalshutdown.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};

// Only what a signal handler may do: one byte down the pipe (a full pipe already holds a request).
void notify()
{
    // A handler must leave errno as the interrupted code had it.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void onSignal(int)
{
    notify();
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical("No pipe for termination signals: %s", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until empty; the non-blocking end returns instead of waiting.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (m_requested)
            return;
        m_requested = true;
        emit terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
    if (!fb::refuseShutdownOnSignal(notify))
        qWarning("The database client library may close the connection on a termination signal.");
}

TerminationWatcher::~TerminationWatcher()
{
    fb::refuseShutdownOnSignal(nullptr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
    delete m_notifier;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
