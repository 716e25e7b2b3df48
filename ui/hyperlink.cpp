/*
 * A label that builds a mail, web or file address from its type and parts and opens it through
 * openUrl. A left click inside it, Enter or Space opens the address. The look and the Tab-only
 * focus come from the link helpers that link captions share.
 */
#include "ui/hyperlink.h"

#include "ui/linkcaption.h"
#include "ui/urlopener.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

THyperLink::THyperLink(QWidget* parent) : QLabel(parent)
{
    setColour(linkColour(false));
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    makeFocusableLink(this);
}

void THyperLink::setURL(const QString& url)
{
    if (url != m_url)
        m_url = url;
    // Only a label without a caption takes the address as its caption; an existing caption is
    // kept.
    if (text().isEmpty())
        setText(url);
}

QString THyperLink::Link() const
{
    switch (m_linkType) {
    case TLinkType::ltMail: {
        QString link = QStringLiteral("mailto:") + m_url;
        if (!m_subject.isEmpty())
            link += QStringLiteral("?subject=") + m_subject;
        if (!m_body.isEmpty())
            link += (m_subject.isEmpty() ? QStringLiteral("?") : QStringLiteral("&")) +
                    QStringLiteral("body=") + m_body;
        return link;
    }
    case TLinkType::ltHttp:
        return QStringLiteral("http://www.") + m_url;
    case TLinkType::ltFile:
        return QStringLiteral("file:") + m_url;
    }
    return {};
}

void THyperLink::Click()
{
    // OnClick runs before Link is read, so it can still change the type, address, subject or body
    // that get opened.
    if (OnClick)
        OnClick();
    const QString link = Link();
    // repaint shows the used colour at once, before the link is handed on, instead of waiting for
    // the next update.
    setColour(linkColour(true));
    repaint();
    openUrl(QUrl(link, QUrl::TolerantMode));
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a release inside the label counts, so a press that is dragged off the label opens
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void THyperLink::keyPressEvent(QKeyEvent* event)
{
    if (!isLinkOpenKey(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    Click();
}

void THyperLink::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    paintLinkFocus(this);
}

void THyperLink::setColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}
