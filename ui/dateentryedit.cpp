#include "ui/dateentryedit.h"

#include "lib/dataset/formats.h"
#include "lib/dbwidgets/datetyping.h"
#include "lib/dbwidgets/maskededit.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

TDateEntryEdit::Beep& beepFunction()
{
    static TDateEntryEdit::Beep beep = [] { QApplication::beep(); };
    return beep;
}

Clock& clockFunction()
{
    static Clock clock = systemClock();
    return clock;
}

void beep()
{
    if (beepFunction())
        beepFunction()();
}

// Leaving for another window or a pop-up menu is not the user leaving the box; nor is a box that is
// being hidden or disabled losing the focus it can no longer hold.
bool isLeave(const QWidget& box, Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && box.isVisible() &&
           box.isEnabled();
}

// Eats the mouse press being delivered, so that the control it gave the focus to does not act on it.
// Focus moves with a press before the press reaches the control; the filter sees it right after.
class PressSwallower : public QObject
{
public:
    static void swallowCurrentPress()
    {
        auto* swallower = new PressSwallower;
        qApp->installEventFilter(swallower);
        // Only the press under way: gone at the next turn of the event loop in any case.
        QTimer::singleShot(0, swallower, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType() ||
            (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        return true;
    }
};

} // namespace

TDateEntryEdit::TDateEntryEdit(QWidget* parent)
    : QLineEdit(parent), m_mask(new dbw::MaskedEditBehaviour(this))
{
    ds::formats().shortDate = QStringLiteral("dd/MM/yyyy");
    m_mask->setEditMask(dbw::datetyping::kMask);
    // Leaving is checked here, as a date, not as a mask.
    m_mask->setLeaveCheck([] {});
    m_color = palette().color(QPalette::Base);
    resize(80, sizeHint().height());
    m_mask->setStoredText(QString());
}

void TDateEntryEdit::SetValue(ds::DayCount value)
{
    if (value == m_value)
        return;
    m_value = value;
    showDate(ds::fromDayCount(value));
}

void TDateEntryEdit::Clear()
{
    m_value = ds::kNoDate;
    m_empty = true;
    m_mask->setStoredText(QString());
}

void TDateEntryEdit::SetCenturyWindow(int window)
{
    m_centuryWindow = std::clamp(window, 0, 90);
}

void TDateEntryEdit::SetColor(const QColor& color)
{
    m_color = color;
    applyLook();
}

QString TDateEntryEdit::Text() const
{
    QString digits = displayText();
    digits.remove(u'/');
    return digits;
}

TDateEntryEdit::Beep TDateEntryEdit::SetBeep(Beep beep)
{
    return std::exchange(beepFunction(), std::move(beep));
}

Clock TDateEntryEdit::SetClock(Clock clock)
{
    // One clock for every box that takes a typed date.
    dbw::datetyping::setToday([] { return clockFunction()().date(); });
    return std::exchange(clockFunction(), std::move(clock));
}

TDateEntryEdit::Reading TDateEntryEdit::read(QDate& date) const
{
    switch (dbw::datetyping::read(displayText(), date, m_centuryWindow)) {
    case dbw::datetyping::Reading::Blank:
        return Reading::Blank;
    case dbw::datetyping::Reading::Valid:
        return Reading::Valid;
    case dbw::datetyping::Reading::Invalid:
        break;
    }
    return Reading::Invalid;
}

void TDateEntryEdit::showDate(const QDate& date)
{
    m_mask->setStoredText(ds::dateText(date));
}

bool TDateEntryEdit::AcceptText()
{
    QDate date;
    switch (read(date)) {
    case Reading::Blank:
        m_mask->setStoredText(QString());
        m_value = ds::kNoDate;
        m_empty = true;
        return true;
    case Reading::Valid:
        m_value = ds::toDayCount(date);
        m_empty = false;
        showDate(date);
        return true;
    case Reading::Invalid:
        break;
    }
    beep();
    return false;
}

bool TDateEntryEdit::AcceptFocusedBox(const QWidget* window)
{
    auto* box = qobject_cast<TDateEntryEdit*>(QApplication::focusWidget());
    return !box || box->window() != window || box->AcceptText();
}

void TDateEntryEdit::enterPressed()
{
    QDate date;
    switch (read(date)) {
    case Reading::Blank:
        // The value is left for the leave that follows.
        m_mask->setStoredText(QString());
        focusNextChild();
        return;
    case Reading::Valid:
        m_value = ds::toDayCount(date);
        m_empty = false;
        showDate(date);
        focusNextChild();
        return;
    case Reading::Invalid:
        break;
    }
    beep();
    if (!m_empty)
        showDate(ds::fromDayCount(m_value));
}

QPushButton* TDateEntryEdit::enabledDefaultButton() const
{
    // As a dialog picks the button Enter presses: the first default one, if it is enabled.
    if (!qobject_cast<const QDialog*>(window()))
        return nullptr;
    const QList<QPushButton*> buttons = window()->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        if (button->isDefault() && button->isVisible())
            return button->isEnabled() ? button : nullptr;
    return nullptr;
}

void TDateEntryEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (enabledDefaultButton()) {
        // The window presses its default button unless the text is not a date.
        if (AcceptText())
            event->ignore();
        else
            event->accept();
        return;
    }
    enterPressed();
    event->accept();
}

void TDateEntryEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (!m_refusing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_mask->keepAsReference();
    QLineEdit::focusInEvent(event);
}

void TDateEntryEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_refusing || !isLeave(*this, event->reason()))
        return;
    if (!AcceptText()) {
        refuseLeave(event->reason());
        return;
    }
    emit exited();
}

void TDateEntryEdit::refuseLeave(Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason)
        PressSwallower::swallowCurrentPress();
    const QScopedValueRollback refusing(m_refusing, true);
    setFocus(Qt::OtherFocusReason);
}

void TDateEntryEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange)
        applyLook();
}

void TDateEntryEdit::applyLook()
{
    QPalette look = palette();
    look.setColor(QPalette::Base,
                  isReadOnly() ? QApplication::palette(this).color(QPalette::Button) : m_color);
    setPalette(look);
    setFocusPolicy(isReadOnly() ? Qt::ClickFocus : Qt::StrongFocus);
}
