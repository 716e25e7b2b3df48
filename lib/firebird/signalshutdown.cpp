#include "lib/firebird/signalshutdown.h"

#include <ibase.h>

#include <atomic>

namespace fb {

namespace {

std::atomic<void (*)()> g_notify{nullptr};

int confirmShutdown(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return 0; // the program's own exit, or the library unloading: go ahead
    void (*notify)() = g_notify.load();
    if (!notify)
        return 0; // nobody to close the program in its own way
    notify();
    return 1; // refused: the program closes in its own way, and its connections with it
}

} // namespace

bool refuseShutdownOnSignal(void (*notify)())
{
    static std::atomic<bool> registered{false};
    g_notify.store(notify);
    if (registered.exchange(true))
        return true;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, confirmShutdown, fb_shut_confirmation, nullptr);
    if (status[0] == 1 && status[1] != 0) {
        registered.store(false);
        return false;
    }
    return true;
}

} // namespace fb
