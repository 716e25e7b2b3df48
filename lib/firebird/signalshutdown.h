#pragma once

namespace fb {

// The client library answers SIGINT and SIGTERM itself, from the first attachment on, by closing every
// connection of the process and leaving the program running without them. Once this is called it asks
// first and is refused: `notify` is called instead, on the library's own thread, so it may do no more
// than a signal handler may (write to a pipe); nullptr lets the library go ahead again. Returns false when
// the library does not take the request.
bool refuseShutdownOnSignal(void (*notify)());

} // namespace fb
