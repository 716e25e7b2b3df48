/*
 * Maps each navigator action kind to its key, and puts those keys and their tool-tips on a list of
 * actions. It also installs an application-wide filter for one window, so that Ctrl+Home and
 * Ctrl+End pass from that window's single-line boxes to the window-wide shortcuts. navigatorKey is
 * the only table of keys, read both by addNavigatorKeys and by the filter, so a key changed there
 * moves the shortcut and the filter's exception together.
 */
#include "ui/navigatorkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Ctrl+Home and Ctrl+End in a single-line box only repeat Home and End: there they move the records.
class LineBoxKeys : public QObject
{
public:
    explicit LineBoxKeys(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A focused widget claims a key by accepting ShortcutOverride; every other event passes
        // through untouched.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || box->window() != m_window)
            return false;
        const QKeyCombination pressed = static_cast<QKeyEvent*>(event)->keyCombination();
        if (pressed != navigatorKey(dbw::DataSetAction::Kind::First)[0] &&
            pressed != navigatorKey(dbw::DataSetAction::Kind::Last)[0])
            return false;
        // Filtering the event keeps the box from accepting it, and leaving it ignored lets Qt fire
        // the matching shortcut.
        event->ignore(); // the box does not claim it: the shortcut runs
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

QKeySequence navigatorKey(dbw::DataSetAction::Kind kind)
{
    using Kind = dbw::DataSetAction::Kind;
    switch (kind) {
    case Kind::First:
        return QKeySequence(Qt::CTRL | Qt::Key_Home);
    case Kind::Prior:
        return QKeySequence(Qt::CTRL | Qt::Key_PageUp);
    case Kind::Next:
        return QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    case Kind::Last:
        return QKeySequence(Qt::CTRL | Qt::Key_End);
    case Kind::Insert:
    // Insert and Append share Ctrl+N.
    case Kind::Append:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case Kind::Delete:
        return QKeySequence(Qt::CTRL | Qt::Key_Delete);
    case Kind::Post:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    case Kind::Cancel:
        return QKeySequence(Qt::Key_Escape);
    }
    return {};
}

void addNavigatorKeys(const QList<dbw::DataSetAction*>& actions, QWidget* window)
{
    for (dbw::DataSetAction* action : actions) {
        const QKeySequence key = navigatorKey(action->kind());
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(action->text(), key.toString(QKeySequence::NativeText)));
    }
    // The filter sees the events of every object in the application, hence the window check; as a
    // child of the window it is deleted with it.
    qApp->installEventFilter(new LineBoxKeys(window));
}
