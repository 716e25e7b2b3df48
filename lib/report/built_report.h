#pragma once

#include "lib/report/font_spec.h"
#include "lib/report/template_model.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <variant>

namespace ludora::report {

// A built report: pages of positioned primitives, every coordinate in millimetres from the top-left corner
// of the sheet. Text is already broken into lines, so every output paginates and wraps identically.

// One line of text. `box` is the line's box (the text object's width, one line high); the text starts at
// `origin`, a point on its baseline.
struct TextItem
{
    QRectF box;
    QPointF origin;
    QString text;
    FontSpec font;
    QColor color;
    bool operator==(const TextItem&) const = default;
};

struct LineItem
{
    QPointF from, to;
    double thickness = 0.2;
    LineStyle style = LineStyle::Solid;
    QColor color;
    bool operator==(const LineItem&) const = default;
};

struct RectItem
{
    QRectF rect;
    QColor fill;
    bool operator==(const RectItem&) const = default;
};

using PageItem = std::variant<RectItem, LineItem, TextItem>;

struct BuiltPage
{
    QSizeF size{210, 297};
    QList<PageItem> items; // in painting order
    // Which of the items is the sheet's "page n of m" line (-1: none), so that sheets of several reports
    // put in one file can be numbered through it.
    qsizetype pageNumberItem = -1;
    bool operator==(const BuiltPage&) const = default;
};

struct OutlineEntry
{
    QString text;
    int page = 0; // index into pages
    double top = 0;
    bool operator==(const OutlineEntry&) const = default;
};

struct BuiltReport
{
    QString title;
    QList<BuiltPage> pages;
    QList<OutlineEntry> outline;
    QStringList errors; // what went wrong while building; the pages hold what could be built
    bool operator==(const BuiltReport&) const = default;
};

// Text items in painting order, for finding and for tests.
QList<TextItem> textItems(const BuiltPage& page);

} // namespace ludora::report
