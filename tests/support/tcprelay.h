#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A TCP relay on 127.0.0.1 to a local port (the database server's by default), run on a thread of its
// own: a client pointed at port() reaches the server through it. cut() breaks every link it carries and
// stops listening, as a pulled cable would; blackhole() keeps every link open but forwards nothing more,
// as a network that drops packets does (new links are taken and left silent too); restore() forwards
// and listens again on the same port.
class TcpRelay
{
public:
    explicit TcpRelay(quint16 targetPort = 3050);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    quint16 port() const { return m_port; }
    void cut();
    void blackhole();
    void restore();

private:
    void listen();
    void run(int listener);
    void wake(char why);

    quint16 m_target;
    quint16 m_port = 0;
    std::atomic<bool> m_silent{false};
    int m_wake[2] = {-1, -1}; // written to stop the thread or to make it look at m_silent again
    std::thread m_thread;
};
