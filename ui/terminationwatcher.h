#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into one Qt signal on the main thread, through a pipe the handlers
// write to. The client library's own answer to SIGINT and SIGTERM (closing every connection) is refused
// and counts as the same request, whichever of the two handlers the signal reaches. One per process.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

signals:
    // Emitted once, however many signals arrive.
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};
