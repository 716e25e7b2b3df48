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
    std::array<char, 16384> buffer;
    const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
    if (n <= 0)
        return false;
    for (ssize_t sent = 0; sent < n;) {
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

void TcpRelay::cut()
{
    if (!m_thread.joinable())
        return;
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void TcpRelay::restore()
{
    if (!m_thread.joinable())
        listen();
}

void TcpRelay::run(int listener)
{
    struct Link
    {
        int client;
        int server;
    };
    std::vector<Link> links;
    for (;;) {
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Link& l : links) {
            watched.push_back({l.client, POLLIN, 0});
            watched.push_back({l.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents)
            break;
        if (watched[1].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in target = loopback(m_target);
            if (client >= 0 &&
                ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                links.push_back({client, server});
            } else {
                ::close(server);
                if (client >= 0)
                    ::close(client);
            }
        }
        std::vector<Link> open;
        for (size_t i = 0; i < links.size(); ++i) {
            const pollfd& c = watched[2 + 2 * i];
            const pollfd& s = watched[3 + 2 * i];
            bool alive = true;
            if (c.revents)
                alive = forward(links[i].client, links[i].server);
            if (alive && s.revents)
                alive = forward(links[i].server, links[i].client);
            if (alive) {
                open.push_back(links[i]);
            } else {
                ::close(links[i].client);
                ::close(links[i].server);
            }
        }
        links = std::move(open);
    }
    for (const Link& l : links) {
        ::close(l.client);
        ::close(l.server);
    }
    ::close(listener);
}
