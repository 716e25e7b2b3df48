/*
 * Tool bar icons, taken from the desktop theme when it has the named icon and otherwise painted
 * from vector drawings. Each drawing is written once for a 32-unit square and rendered into 16,
 * 24, 32 and 48 pixel pixmaps. Each size is therefore painted sharp rather than scaled from one
 * bitmap. Outlines share one dark grey.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// The drawing is made on a 32 × 32 grid and painted at each size a tool bar asks for.
QIcon drawn(const QString& themeName, const Drawing& draw)
{
    // With a theme icon the drawing is not used at all.
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // Transparent, so only the shapes show on any tool bar.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps grid units to pixels: at 16 pixels one unit is half a pixel, at 48 pixels one and a
        // half.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor kOutline(0x30, 0x30, 0x30);

} // namespace

QIcon printerIcon()
{
    return drawn(QStringLiteral("document-print"), [](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        // The sheet going in, the body, the sheet coming out.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(0x5a, 0x6b, 0x7d));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 19, 16, 10));
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p.drawLine(QPointF(11, 23), QPointF(21, 23));
        p.drawLine(QPointF(11, 26), QPointF(19, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4c, 0xd1, 0x37));
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
    });
}

QIcon toolsIcon()
{
    return drawn(QStringLiteral("applications-system"), [](QPainter& p) {
        // A spanner laid across the square.
        p.translate(16, 16);
        p.rotate(-45);
        QPainterPath spanner;
        spanner.addRoundedRect(QRectF(-3, -4, 6, 18), 2, 2);
        QPainterPath head;
        head.addEllipse(QPointF(0, -8), 7.5, 7.5);
        QPainterPath jaw;
        jaw.addRect(QRectF(-3, -17, 6, 9));
        // The handle and the round head are joined, then the jaw rectangle (from -17 to -8) is cut
        // out of the head's upper half, leaving an open jaw.
        spanner = spanner.united(head).subtracted(jaw);
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(QColor(0x3d, 0x7f, 0xc9));
        p.drawPath(spanner);
    });
}

QIcon insertIcon()
{
    return drawn(QStringLiteral("document-new"), [](QPainter& p) {
        // A sheet with a green plus.
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(Qt::white);
        QPainterPath sheet;
        // The top right corner is cut off from (19, 3) to (25, 9).
        sheet.moveTo(5, 3);
        sheet.lineTo(19, 3);
        sheet.lineTo(25, 9);
        sheet.lineTo(25, 29);
        sheet.lineTo(5, 29);
        sheet.closeSubpath();
        p.drawPath(sheet);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9e, 0x2e));
        // A disc of radius 8 centred at (22, 22) spans 14..30, so it covers the sheet's lower
        // right corner and reaches past it.
        p.drawEllipse(QPointF(22, 22), 8, 8);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(21, 17, 2, 10));
        p.drawRect(QRectF(17, 21, 10, 2));
    });
}
