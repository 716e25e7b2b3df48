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

// Places the window at its first show, before the window manager maps it, at its size and centred as
// if it had no frame; then once more, a single time, when the window manager has told the frame (or
// has not within a while): centred frame included, and taller only where the frame is too thin for the
// minimum outer height. Nothing depends on what the window manager reports first or when: the size is
// set before the window is mapped and changed afterwards only from the frame, which is the same on
// every start.
class FirstShowPlacer : public QObject
{
public:
    FirstShowPlacer(QWidget* window, QSize client, int minimumOuterHeight)
        : QObject(window), m_window(window), m_client(client), m_minimumOuterHeight(minimumOuterHeight)
    {
        m_window->resize(clientSize());
        m_window->installEventFilter(this);
        m_waitForFrame.setInterval(20);
        connect(&m_waitForFrame, &QTimer::timeout, this, &FirstShowPlacer::lookForFrame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window.data() && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            const QMargins margins = frame();
            // Without a frame yet, the minimum outer height waits for it: the size stays as set.
            place(margins, margins.isNull() ? 0 : m_minimumOuterHeight);
            if (margins.isNull())
                m_waitForFrame.start();
        }
        return false;
    }

private:
    QSize clientSize() const { return m_client.expandedTo(m_window->minimumSizeHint()); }

    QMargins frame() const
    {
        const QWindow* handle = m_window->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    void place(const QMargins& margins, int minimumOuterHeight)
    {
        const QScreen* screen = m_window ? m_window->screen() : nullptr;
        if (!screen)
            return;
        const WindowPlacement where =
            placeWindow(clientSize(), minimumOuterHeight, margins, screen->availableGeometry());
        m_window->setMinimumHeight(std::max(where.minimumClientHeight, m_window->minimumSizeHint().height()));
        if (m_window->geometry() != where.client)
            m_window->setGeometry(where.client);
    }

    // The frame told, or no frame after a while (no window manager): the final placement, once.
    void lookForFrame()
    {
        const QMargins margins = frame();
        if (margins.isNull() && ++m_polls < kMaxPolls)
            return;
        m_waitForFrame.stop();
        place(margins, m_minimumOuterHeight);
    }

    static constexpr int kMaxPolls = 100; // two seconds
    QPointer<QWidget> m_window;
    QSize m_client;
    int m_minimumOuterHeight;
    bool m_shown = false;
    QTimer m_waitForFrame;
    int m_polls = 0;
};

} // namespace

void placeAtFirstShow(QWidget* window, QSize client, int minimumOuterHeight)
{
    new FirstShowPlacer(window, client, minimumOuterHeight);
}
