#include "ui/windowplacement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

WindowPlacement placeWindow(QSize client, int minimumOuterHeight, const QMargins& frame, const QRect& screen)
{
    const int minimumClientHeight = std::max(0, minimumOuterHeight - frame.top() - frame.bottom());
    client.setHeight(std::max(client.height(), minimumClientHeight));
    QRect outer(QPoint(0, 0), client.grownBy(frame));
    outer.moveCenter(screen.center());
    outer.moveTopLeft(QPoint(std::max(outer.left(), screen.left()), std::max(outer.top(), screen.top())));
    return {outer.marginsRemoved(frame), minimumClientHeight};
}

namespace {

// Places the window at its first show, then once more when the window manager has framed it.
class FirstShowPlacer : public QObject
{
public:
    FirstShowPlacer(QWidget* window, QSize client, int minimumOuterHeight)
        : QObject(window), m_window(window), m_client(client), m_minimumOuterHeight(minimumOuterHeight)
    {
        m_window->resize(m_client.expandedTo(m_window->minimumSizeHint()));
        m_window->installEventFilter(this);
        m_waitForFrame.setInterval(50);
        connect(&m_waitForFrame, &QTimer::timeout, this, &FirstShowPlacer::frameKnown);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window.data() && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            place();
            m_waitForFrame.start();
        }
        return false;
    }

private:
    QMargins frame() const
    {
        const QWindow* handle = m_window->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    void place()
    {
        const QScreen* screen = m_window->screen();
        if (!screen)
            return;
        const QMargins margins = frame();
        const QSize client = m_client.expandedTo(m_window->minimumSizeHint());
        const WindowPlacement where =
            placeWindow(client, m_minimumOuterHeight, margins, screen->availableGeometry());
        m_window->setMinimumHeight(std::max(where.minimumClientHeight, m_window->minimumSizeHint().height()));
        m_window->setGeometry(where.client);
        m_placed = where.client;
        m_placedFrame = margins;
    }

    // Polls for the frame a short while after the first show; gives up when the user has taken over.
    void frameKnown()
    {
        if (++m_polls > kMaxPolls || m_window->geometry() != m_placed) {
            m_waitForFrame.stop();
            return;
        }
        if (frame() == m_placedFrame)
            return;
        m_waitForFrame.stop();
        place();
    }

    static constexpr int kMaxPolls = 40;
    QPointer<QWidget> m_window;
    QSize m_client;
    int m_minimumOuterHeight;
    bool m_shown = false;
    QRect m_placed;
    QMargins m_placedFrame;
    QTimer m_waitForFrame;
    int m_polls = 0;
};

} // namespace

void placeAtFirstShow(QWidget* window, QSize client, int minimumOuterHeight)
{
    new FirstShowPlacer(window, client, minimumOuterHeight);
}
