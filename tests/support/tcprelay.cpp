/*
 * Relays loopback TCP links to the target port on one background thread, which polls a wake pipe,
 * the listener and both sockets of each link. The control methods set m_silent and write one byte
 * into the pipe so that the thread rereads the flag. cut() sends the stop byte and joins, and the
 * thread closes every socket it holds. listen() creates the pipe and fixes m_port before it starts
 * the thread.
 */
#include "tests/support/tcprelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace {

// kStop ends run(); kLook only lets the thread finish its pass, and the next pass rereads
// m_silent.
constexpr char kStop = 1;
constexpr char kLook = 2;

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Forwards what one side has; false once either side is closed.
bool forward(int from, int to)
{
    // Reads one buffer per call; more waiting data is served on the next poll.
    std::array<char, 16384> buffer;
    const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
    if (n <= 0)
        return false;
    for (ssize_t sent = 0; sent < n;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE; partial
        // sends repeat until all n bytes are out.
        const ssize_t m = ::send(to, buffer.data() + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (m <= 0)
            return false;
        sent += m;
    }
    return true;
}

} // namespace

TcpRelay::TcpRelay(quint16 targetPort) : m_target(targetPort)
{
    listen();
}

TcpRelay::~TcpRelay()
{
    cut();
}

void TcpRelay::listen()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // m_port is 0 the first time, so the system picks a free port; a later restore() binds that
    // same port again, which SO_REUSEADDR permits while old connections linger.
    sockaddr_in address = loopback(m_port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        ::close(listener);
        throw std::runtime_error("the relay cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (::pipe(m_wake) != 0) {
        ::close(listener);
        throw std::runtime_error("the relay has no pipe");
    }
    m_thread = std::thread([this, listener] { run(listener); });
}

void TcpRelay::wake(char why)
{
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &why, 1);
}

void TcpRelay::cut()
{
    m_silent = false;
    // Already stopped: a second cut(), or the destructor after cut(), does nothing more.
    if (!m_thread.joinable())
        return;
    wake(kStop);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void TcpRelay::blackhole()
{
    m_silent = true;
    if (m_thread.joinable())
        wake(kLook);
}

void TcpRelay::restore()
{
    m_silent = false;
    // After cut() a new listener, pipe and thread are made.
    if (!m_thread.joinable())
        listen();
    else
        wake(kLook);
}

void TcpRelay::run(int listener)
{
    struct Link
    {
        int client;
        int server;
        bool hungUp = false; // closed by a side while silent: looked at once forwarding resumes
    };
    std::vector<Link> links;
    for (;;) {
        // While silent the links are not read: what either side sends waits, unanswered.
        const bool silent = m_silent;
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        std::vector<size_t> polled; // the link of each pair of entries after the first two
        for (size_t i = 0; i < links.size(); ++i) {
            // poll reports hang-ups even when no events are asked for, so a link already seen
            // closing is left out while silent, or poll would return at once on every pass.
            if (silent && links[i].hungUp)
                continue;
            const short events = silent ? 0 : POLLIN;
            watched.push_back({links[i].client, events, 0});
            watched.push_back({links[i].server, events, 0});
            polled.push_back(i);
        }
        // An interrupted poll is simply retried.
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char why = 0;
            if (::read(m_wake[0], &why, 1) != 1 || why == kStop)
                break;
        }
        if (watched[1].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in target = loopback(m_target);
            // A client whose connection to the target fails is closed at once.
            if (client >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                links.push_back({client, server});
            } else {
                ::close(server);
                if (client >= 0)
                    ::close(client);
            }
        }
        // Indexed by link, not by poll entry; a link accepted in this pass was not polled and
        // stays open.
        std::vector<bool> closed(links.size(), false);
        for (size_t k = 0; k < polled.size(); ++k) {
            Link& link = links[polled[k]];
            const short c = watched[2 + 2 * k].revents;
            const short s = watched[3 + 2 * k].revents;
            if (silent) {
                // Nothing is read while silent; an event only marks the link.
                link.hungUp = link.hungUp || c || s;
                continue;
            }
            bool alive = true;
            if (c)
                alive = forward(link.client, link.server);
            if (alive && s)
                alive = forward(link.server, link.client);
            closed[polled[k]] = !alive;
        }
        std::vector<Link> open;
        for (size_t i = 0; i < links.size(); ++i) {
            if (!closed[i]) {
                // Once forwarding resumes, a hung-up link is polled for reading again, and
                // forward() finds it closed.
                links[i].hungUp = links[i].hungUp && silent;
                open.push_back(links[i]);
            } else {
                ::close(links[i].client);
                ::close(links[i].server);
            }
        }
        links = std::move(open);
    }
    // Reached only through the pipe: by kStop or by a failed read.
    for (const Link& l : links) {
        ::close(l.client);
        ::close(l.server);
    }
    ::close(listener);
}
