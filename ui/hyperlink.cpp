#include "ui/hyperlink.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace {

void openWithShell(const QString& link)
{
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

THyperLink::Opener& openerSlot()
{
    static THyperLink::Opener opener = openWithShell;
    return opener;
}

} // namespace

const QColor THyperLink::kLinkColour{0, 0, 255};
const QColor THyperLink::kVisitedColour{128, 0, 128};

THyperLink::Opener THyperLink::setOpener(Opener opener)
{
    Opener previous = std::move(openerSlot());
    openerSlot() = opener ? std::move(opener) : Opener(openWithShell);
    return previous;
}

THyperLink::THyperLink(QWidget* parent) : QLabel(parent)
{
    setColour(kLinkColour);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void THyperLink::setURL(const QString& url)
{
    if (url != m_url)
        m_url = url;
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
    if (OnClick)
        OnClick();
    const QString link = Link();
    setColour(kVisitedColour);
    repaint();
    openerSlot()(link);
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void THyperLink::setColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}
