#include "ui/linkcaption.h"

#include <QMouseEvent>

QColor linkColour(bool used)
{
    return used ? QColor(128, 0, 128) : QColor(0, 0, 255);
}

TLinkCaption::TLinkCaption(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setAccessibleName(QString(text).remove(u'&'));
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
