/*
 * Lays objects out as rows and splits rows across sheets. RowLayout turns visible objects into
 * page items at coordinates relative to the band, resolving text through FieldResolver and sizing
 * it with TextMeasure; a list object lays out its sub-report's rows, moving that dataset's current
 * row as it goes. LaidOutRow items can be shifted together. RowSlicer hands a tall row out in
 * slices of a given height, cutting only above text lines and clipping fill rectangles to each
 * slice.
 */
#include "lib/report/row_layout.h"

#include <algorithm>
#include <limits>

namespace ludora::report {

namespace {

constexpr double tolerance = 1e-6;

// Declared only; each item type has its own specialisation below and translate picks one through
// std::visit.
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
    // A line's top is its higher end.
    if (const auto* line = std::get_if<LineItem>(&item))
        return std::min(line->from.y(), line->to.y());
    return std::get<RectItem>(item).rect.top();
}

} // namespace

void LaidOutRow::translate(double dx, double dy)
{
    for (PageItem& item : items)
        ludora::report::translate(item, QPointF(dx, dy));
}

void LaidOutRow::append(const LaidOutRow& other, double dx, double dy)
{
    // The other row's items are copied and shifted; the other row is left as it was.
    for (PageItem item : other.items) {
        ludora::report::translate(item, QPointF(dx, dy));
        items.append(item);
    }
}

RowSlicer::RowSlicer(LaidOutRow row) : row_(std::move(row))
{
    // Rectangles are kept apart because one may span a cut and is clipped into every slice it
    // crosses; other items go whole into the slice where their top lies. Text lines and the
    // tallest of them bound the search in cutAboveTextLines.
    for (qsizetype i = 0; i < row_.items.size(); ++i) {
        const PageItem& item = row_.items.at(i);
        if (std::holds_alternative<RectItem>(item))
            rectsByTop_.push_back(i);
        else
            byTop_.push_back(i);
        if (const auto* text = std::get_if<TextItem>(&item)) {
            textLines_.push_back({text->box.top(), text->box.bottom()});
            tallestLine_ = std::max(tallestLine_, text->box.height());
        }
    }
    const auto higher = [this](qsizetype a, qsizetype b) {
        return itemTop(row_.items.at(a)) < itemTop(row_.items.at(b));
    };
    // Stable sorts keep painting order among items with equal tops.
    std::stable_sort(byTop_.begin(), byTop_.end(), higher);
    std::stable_sort(rectsByTop_.begin(), rectsByTop_.end(), higher);
    std::sort(textLines_.begin(), textLines_.end(),
              [](const Line& a, const Line& b) { return a.top < b.top; });
}

// Lowers the cut to the top of any text line that it would run through; a line that begins at the top of
// the rest is never moved, so that every slice takes something.
double RowSlicer::cutAboveTextLines(double cut) const
{
    for (;;) {
        double lowered = cut;
        // Only a line that begins less than the tallest line's height above the cut can reach across it.
        auto it = std::lower_bound(textLines_.begin(), textLines_.end(), cut - tolerance,
                                   [](const Line& line, double top) { return line.top < top; });
        while (it != textLines_.begin()) {
            --it;
            // Lines are sorted by top, so every earlier line starts even higher and, being no
            // taller than the tallest, ends at or above the cut.
            if (it->top <= cut - tallestLine_)
                break;
            if (it->bottom > cut + tolerance && it->top > top_ + tolerance)
                lowered = std::min(lowered, it->top);
        }
        if (lowered == cut)
            return cut;
        cut = lowered;
    }
}

LaidOutRow RowSlicer::takeSlice(double space)
{
    const double cut = cutAboveTextLines(top_ + space);
    // The caller treats an empty slice as no room left.
    if (cut <= top_ + tolerance)
        return {};
    LaidOutRow slice = takeUpTo(cut);
    // A slice's height is the distance cut, not the extent of its items.
    slice.height = cut - top_;
    top_ = cut;
    return slice;
}

LaidOutRow RowSlicer::rest()
{
    LaidOutRow slice = takeUpTo(std::numeric_limits<double>::infinity());
    // The rest takes every item not yet handed out, and whatever height remains.
    slice.height = row_.height - top_;
    top_ = row_.height;
    return slice;
}

// The items from the top of the rest down to `cut`, in painting order, moved up to the top of the rest.
LaidOutRow RowSlicer::takeUpTo(double cut)
{
    std::vector<qsizetype> taken;
    // An item whose top lies exactly at the cut waits for the next slice.
    while (nextItem_ < byTop_.size() && itemTop(row_.items.at(byTop_[nextItem_])) < cut - tolerance)
        taken.push_back(byTop_[nextItem_++]);
    // Rectangles that have begun above the cut stay open until a cut passes their bottom, and join
    // every slice until then.
    while (nextRect_ < rectsByTop_.size() &&
           std::get<RectItem>(row_.items.at(rectsByTop_[nextRect_])).rect.top() < cut)
        openRects_.push_back(rectsByTop_[nextRect_++]);
    taken.insert(taken.end(), openRects_.begin(), openRects_.end());
    // Sorting by index restores the row's painting order.
    std::sort(taken.begin(), taken.end());

    LaidOutRow slice;
    slice.items.reserve(qsizetype(taken.size()));
    for (qsizetype i : taken) {
        PageItem item = row_.items.at(i);
        if (auto* rect = std::get_if<RectItem>(&item)) {
            // Each slice gets only the part of a rectangle between the rest's top and the cut.
            rect->rect.setTop(std::max(rect->rect.top(), top_));
            rect->rect.setBottom(std::min(rect->rect.bottom(), cut));
        }
        // Moves the slice so it begins at 0.
        ludora::report::translate(item, QPointF(0, -top_));
        slice.items.append(std::move(item));
    }
    // Rectangles ending at or above the cut are finished; the rest carry on into the next slice.
    std::erase_if(openRects_, [this, cut](qsizetype i) {
        return std::get<RectItem>(row_.items.at(i)).rect.bottom() <= cut;
    });
    return slice;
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
        // lowest is the bottom of the lowest visible object once text growth and lists are
        // counted.
        lowest = std::max(lowest, object.top + placed.last().height);
    }
    LaidOutRow row;
    // With stretch the row follows its content even below the band height; without, the band
    // height is a minimum. Band 10 with content ending at 6 gives 6 or 10; content ending at 14
    // gives 14 either way.
    row.height = stretch ? lowest : std::max(bandHeight, lowest);
    for (Placed& each : placed) {
        const ReportObject& object = *each.object;
        // Such a fill runs from the object's top to the row's bottom and is appended before the
        // object's content, so it paints beneath it.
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
    // A list naming an unknown sub-report has no rows.
    if (sub == template_.subReports.constEnd())
        return rows;
    const int count = fields_.rowCount(sub->dataset);
    for (int r = 0; r < count; ++r) {
        fields_.setCurrentRow(sub->dataset, r);
        // List rows are numbered from 1 within the list and never shorter than the sub-report's
        // row height.
        rows.append(layout(sub->objects, sub->rowHeight, false, r + 1));
    }
    // Back to row 0, so fields read afterwards see the dataset's first row.
    fields_.setCurrentRow(sub->dataset, 0);
    return rows;
}

RowLayout::Placed RowLayout::place(const ReportObject& object, int rowNumber)
{
    // The height starts as the object's own; text growth and lists may raise it.
    Placed placed{&object, object.height, {}};
    switch (object.kind) {
    case ObjectKind::Text:
        placeText(object, placed);
        break;
    case ObjectKind::Line:
        // A line runs from the object's top-left corner to its bottom-right corner.
        placed.content.append(LineItem{QPointF(object.left, object.top),
                                       QPointF(object.left + object.width, object.top + object.height),
                                       object.line.thickness, object.line.style, object.line.color});
        break;
    case ObjectKind::Rect:
        // A rectangle that stretches to the bottom is filled by layout with the row's height
        // instead.
        if (!object.stretchToBottom)
            if (const std::optional<QColor> fill = fillFor(object, rowNumber))
                placed.content.append(
                    RectItem{QRectF(object.left, object.top, object.width, object.height), *fill});
        break;
    case ObjectKind::List: {
        double y = 0;
        LaidOutRow all;
        // The list's rows stack from the object's position; its height is at least the object's.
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
    // Growing text takes as many lines as it needs: three 5 mm lines in an 8 mm object make it 15
    // mm.
    if (spec.grow) {
        placed.height = std::max(object.height, lines.size() * lineHeight);
    } else {
        // Otherwise only the lines that fit are kept, at least one: an 8 mm object with 5 mm lines
        // keeps one; the tolerance lets a 10 mm object keep two despite rounding.
        const qsizetype fitting = std::max<qsizetype>(1, qsizetype((object.height + tolerance) / lineHeight));
        lines = lines.mid(0, fitting);
    }
    // The fill uses the placed height and is appended first, so it paints beneath the text.
    if (spec.fill && !object.stretchToBottom)
        placed.content.append(
            RectItem{QRectF(object.left, object.top, object.width, placed.height), *spec.fill});
    const double ascent = measure_.ascent(spec.font);
    double top = object.top;
    for (const QString& line : std::as_const(lines)) {
        double x = object.left;
        if (spec.align != HAlign::Left) {
            // Example: width 50 and a 30 mm line shift centred text by 10 and right-aligned text
            // by 20.
            const double free = object.width - measure_.width(spec.font, line);
            x += spec.align == HAlign::Center ? free / 2 : free;
        }
        // An empty line still takes its height but adds no item.
        if (!line.isEmpty())
            placed.content.append(TextItem{QRectF(object.left, top, object.width, lineHeight),
                                           QPointF(x, top + ascent), line, spec.font, spec.color});
        top += lineHeight;
    }
}

std::optional<QColor> RowLayout::fillFor(const ReportObject& object, int rowNumber)
{
    // Text objects take their text fill, the others their rectangle fill.
    const std::optional<QColor> fill = object.kind == ObjectKind::Text ? object.text.fill : object.rect.fill;
    // With odd-row filling, even rows and row 0 of headers get no fill.
    if (object.rect.fillRows == FillRows::Odd && rowNumber % 2 != 1)
        return std::nullopt;
    return fill;
}

} // namespace ludora::report
