/*
 * Sets the page's help context, and runs pageShow on each show not sent by the window system.
 */
#include "ui/page.h"

#include "ui/helpcontext.h"

TPage::TPage(PageHost& host, int helpContext, QWidget* parent) : QWidget(parent), m_host(host)
{
    setHelpContext(this, helpContext);
}

void TPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        pageShow();
}
