/*
 * Draws one built page on white at the screen's logical DPI times the zoom. The owner sets the
 * page, the zoom and an optional highlight box in millimetres, and each setter repaints; page and
 * zoom changes also resize the widget.
 */
#include "lib/reportview/page_view.h"

#include "lib/report/renderer.h"

#include <QPainter>

namespace ludora::report {

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageView::setPage(const BuiltPage* page)
{
    page_ = page;
    highlight_.reset();
    resize(sizeHint());
    update();
}

void PageView::setZoom(double zoom)
{
    zoom_ = zoom;
    resize(sizeHint());
    update();
}

void PageView::setHighlight(std::optional<QRectF> boxMm)
{
    highlight_ = boxMm;
    update();
}

double PageView::pixelsPerMm() const
{
    // Screen pixels per millimetre: at 96 DPI and zoom 2 this is 96 / 25.4 * 2 ≈ 7.56.
    return logicalDpiX() / 25.4 * zoom_;
}

QSize PageView::sizeHint() const
{
    const QSizeF size = page_ ? page_->size : QSizeF(210, 297);
    return QSize(qCeil(size.width() * pixelsPerMm()), qCeil(size.height() * logicalDpiY() / 25.4 * zoom_));
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!page_)
        return;
    painter.scale(zoom_, zoom_);
    renderPage(*page_, painter);
    if (highlight_) {
        // The painter is already scaled by the zoom, so the box is converted at zoom 1 only.
        const double perMm = logicalDpiX() / 25.4;
        const QRectF box(highlight_->topLeft() * perMm, highlight_->size() * perMm);
        painter.fillRect(box, QColor(255, 220, 0, 90));
    }
}

} // namespace ludora::report
