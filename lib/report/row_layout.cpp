#include "lib/report/row_layout.h"

#include <algorithm>

namespace ludora::report {

namespace {

constexpr double tolerance = 1e-6;

template <typename Item> void translateItem(Item& item, QPointF by);

template <> void translateItem(TextItem& item, QPointF by)
{
    item.box.translate(by);
    item.origin += by;
}

template <> void translateItem(LineItem& item, QPointF by)
{
    item.from += by;
    item.to += by;
}

template <> void translateItem(RectItem& item, QPointF by)
{
    item.rect.translate(by);
}

void translate(PageItem& item, QPointF by)
{
    std::visit([by](auto& concrete) { translateItem(concrete, by); }, item);
}

double itemTop(const PageItem& item)
{
    if (const auto* text = std::get_if<TextItem>(&item))
        return text->box.top();
    if (const auto* line = std::get_if<LineItem>(&item))
        return std::min(line->from.y(), line->to.y());
    return std::get<RectItem>(item).rect.top();
}

// Lowers the cut to the top of any text line that it would run through.
double cutAboveTextLines(const LaidOutRow& row, double cut)
{
    bool moved = true;
    while (moved) {
        moved = false;
        for (const PageItem& item : row.items) {
            const auto* text = std::get_if<TextItem>(&item);
            if (text && text->box.top() < cut - tolerance && text->box.bottom() > cut + tolerance &&
                text->box.top() > tolerance) {
                cut = text->box.top();
                moved = true;
            }
        }
    }
    return cut;
}

} // namespace

void LaidOutRow::translate(double dx, double dy)
{
    for (PageItem& item : items)
        ludora::report::translate(item, QPointF(dx, dy));
}

void LaidOutRow::append(const LaidOutRow& other, double dx, double dy)
{
    for (PageItem item : other.items) {
        ludora::report::translate(item, QPointF(dx, dy));
        items.append(item);
    }
}

std::pair<LaidOutRow, LaidOutRow> splitRow(const LaidOutRow& row, double cut)
{
    cut = cutAboveTextLines(row, cut);
    LaidOutRow above{cut, {}};
    LaidOutRow below{row.height - cut, {}};
    for (const PageItem& item : row.items) {
        if (const auto* rect = std::get_if<RectItem>(&item)) {
            if (rect->rect.top() < cut) {
                RectItem part = *rect;
                part.rect.setBottom(std::min(rect->rect.bottom(), cut));
                above.items.append(part);
            }
            if (rect->rect.bottom() > cut) {
                RectItem part = *rect;
                part.rect.setTop(std::max(rect->rect.top(), cut));
                part.rect.translate(0, -cut);
                below.items.append(part);
            }
        } else if (itemTop(item) < cut - tolerance) {
            above.items.append(item);
        } else {
            PageItem moved = item;
            ludora::report::translate(moved, QPointF(0, -cut));
            below.items.append(moved);
        }
    }
    return {above, below};
}

LaidOutRow RowLayout::layout(const QList<ReportObject>& objects, double bandHeight, bool stretch,
                             int rowNumber)
{
    QList<Placed> placed;
    double lowest = 0;
    for (const ReportObject& object : objects) {
        if (!object.visible)
            continue;
        placed.append(place(object, rowNumber));
        lowest = std::max(lowest, object.top + placed.last().height);
    }
    LaidOutRow row;
    row.height = stretch ? lowest : std::max(bandHeight, lowest);
    for (Placed& each : placed) {
        const ReportObject& object = *each.object;
        if (object.stretchToBottom) {
            const std::optional<QColor> fill = fillFor(object, rowNumber);
            if (fill)
                row.items.append(
                    RectItem{QRectF(object.left, object.top, object.width, row.height - object.top), *fill});
        }
        row.items.append(each.content);
    }
    return row;
}

QList<LaidOutRow> RowLayout::listRows(const ListObject& list)
{
    QList<LaidOutRow> rows;
    const auto sub = template_.subReports.constFind(list.subReport);
    if (sub == template_.subReports.constEnd())
        return rows;
    const int count = fields_.rowCount(sub->dataset);
    for (int r = 0; r < count; ++r) {
        fields_.setCurrentRow(sub->dataset, r);
        rows.append(layout(sub->objects, sub->rowHeight, false, r + 1));
    }
    fields_.setCurrentRow(sub->dataset, 0);
    return rows;
}

RowLayout::Placed RowLayout::place(const ReportObject& object, int rowNumber)
{
    Placed placed{&object, object.height, {}};
    switch (object.kind) {
    case ObjectKind::Text:
        placeText(object, placed);
        break;
    case ObjectKind::Line:
        placed.content.append(LineItem{QPointF(object.left, object.top),
                                       QPointF(object.left + object.width, object.top + object.height),
                                       object.line.thickness, object.line.style, object.line.color});
        break;
    case ObjectKind::Rect:
        if (!object.stretchToBottom)
            if (const std::optional<QColor> fill = fillFor(object, rowNumber))
                placed.content.append(
                    RectItem{QRectF(object.left, object.top, object.width, object.height), *fill});
        break;
    case ObjectKind::List: {
        double y = 0;
        LaidOutRow all;
        for (const LaidOutRow& listRow : listRows(object.list)) {
            all.append(listRow, object.left, object.top + y);
            y += listRow.height;
        }
        placed.height = std::max(object.height, y);
        placed.content = all.items;
        break;
    }
    }
    return placed;
}

void RowLayout::placeText(const ReportObject& object, Placed& placed)
{
    const TextObject& spec = object.text;
    const QString text = fields_.resolve(spec.text, spec.format);
    const double lineHeight = measure_.lineHeight(spec.font);
    QStringList lines = measure_.breakLines(spec.font, text, object.width, spec.wrap);
    if (spec.grow) {
        placed.height = std::max(object.height, lines.size() * lineHeight);
    } else {
        const qsizetype fitting = std::max<qsizetype>(1, qsizetype((object.height + tolerance) / lineHeight));
        lines = lines.mid(0, fitting);
    }
    if (spec.fill && !object.stretchToBottom)
        placed.content.append(
            RectItem{QRectF(object.left, object.top, object.width, placed.height), *spec.fill});
    const double ascent = measure_.ascent(spec.font);
    double top = object.top;
    for (const QString& line : std::as_const(lines)) {
        double x = object.left;
        if (spec.align != HAlign::Left) {
            const double free = object.width - measure_.width(spec.font, line);
            x += spec.align == HAlign::Center ? free / 2 : free;
        }
        if (!line.isEmpty())
            placed.content.append(TextItem{QRectF(object.left, top, object.width, lineHeight),
                                           QPointF(x, top + ascent), line, spec.font, spec.color});
        top += lineHeight;
    }
}

std::optional<QColor> RowLayout::fillFor(const ReportObject& object, int rowNumber)
{
    const std::optional<QColor> fill = object.kind == ObjectKind::Text ? object.text.fill : object.rect.fill;
    if (object.rect.fillRows == FillRows::Odd && rowNumber % 2 != 1)
        return std::nullopt;
    return fill;
}

} // namespace ludora::report
