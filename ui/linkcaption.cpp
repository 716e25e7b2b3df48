/*
 * The shared link behaviour: blue unused and purple used colours, focus by Tab only, Enter, keypad
 * Enter or Space as the open keys, and the style's focus frame painted over the label.
 * TLinkCaption applies it to a caption that emits clicked rather than opening anything itself.
 */
#include "ui/linkcaption.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

QColor linkColour(bool used)
{
    return used ? QColor(128, 0, 128) : QColor(0, 0, 255);
}

void makeFocusableLink(QLabel* link)
{
    // Reached with Tab only: a click opens the link and leaves the focus where it was, so that Enter
    // afterwards still presses the window's default button rather than opening the link again.
    link->setFocusPolicy(Qt::TabFocus);
}

bool isLinkOpenKey(const QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is ignored so that keypad Enter counts; any other modifier, such as
    // Shift with Enter, passes the key on.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
}

void paintLinkFocus(QLabel* link)
{
    // The frame is painted only while the label has the focus, after the text, so it lies on top.
    if (!link->hasFocus())
        return;
    QStylePainter painter(link);
    QStyleOptionFocusRect option;
    option.initFrom(link);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

TLinkCaption::TLinkCaption(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // & marks a shortcut letter in the caption, so it is removed from the spoken name: "&Open" is
    // read as "Open".
    setAccessibleName(QString(text).remove(u'&'));
    makeFocusableLink(this);
    // Starts with the unused colour, set through the palette.
    setUsed(false);
}

void TLinkCaption::setUsed(bool used)
{
    m_used = used;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, linkColour(used));
    setPalette(p);
}

void TLinkCaption::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the label counts; clicked is emitted before the base handler runs.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TLinkCaption::keyPressEvent(QKeyEvent* event)
{
    if (!isLinkOpenKey(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    emit clicked();
}

void TLinkCaption::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    paintLinkFocus(this);
}
