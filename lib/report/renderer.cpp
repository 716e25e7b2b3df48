/*
 * Paints a built page's items. renderPage saves the painter, turns on antialiasing and hands each
 * item to PagePainter through std::visit, then restores the painter so the caller's pen, font and
 * hints are untouched. PagePainter scales millimetres to device pixels by the device's logical DPI
 * and draws rectangles as fills, lines as pens and text at its baseline.
 */
#include "lib/report/renderer.h"

#include <QPaintDevice>
#include <QPainter>

namespace ludora::report {

namespace {

// Coordinates are drawn in device pixels at the device's logical resolution, so fonts given in points
// come out at their true size; the painter's own transform adds the zoom.
class PagePainter
{
public:
    explicit PagePainter(QPainter& painter)
        : painter_(painter), pxPerMmX_(painter.device()->logicalDpiX() / 25.4),
          pxPerMmY_(painter.device()->logicalDpiY() / 25.4)
    {
    }

    void operator()(const RectItem& item) { painter_.fillRect(toDevice(item.rect), item.fill); }

    void operator()(const LineItem& item)
    {
        QPen pen(item.color);
        // The thickness in millimetres is scaled by the vertical factor only.
        pen.setWidthF(item.thickness * pxPerMmY_);
        pen.setStyle(item.style == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        // Flat caps make a line end exactly at its end points instead of running past them.
        pen.setCapStyle(Qt::FlatCap);
        painter_.setPen(pen);
        painter_.drawLine(toDevice(item.from), toDevice(item.to));
    }

    void operator()(const TextItem& item)
    {
        painter_.setFont(item.font.toQFont());
        painter_.setPen(item.color);
        // Text is drawn from its baseline origin; the item's box is not used here.
        painter_.drawText(toDevice(item.origin), item.text);
    }

private:
    QPointF toDevice(QPointF mm) const { return {mm.x() * pxPerMmX_, mm.y() * pxPerMmY_}; }
    // Both corners are converted, so width and height scale with each axis.
    QRectF toDevice(const QRectF& mm) const { return {toDevice(mm.topLeft()), toDevice(mm.bottomRight())}; }

    QPainter& painter_;
    double pxPerMmX_;
    double pxPerMmY_;
};

} // namespace

void renderPage(const BuiltPage& page, QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PagePainter paint(painter);
    for (const PageItem& item : page.items)
        std::visit(paint, item);
    painter.restore();
}

} // namespace ludora::report
