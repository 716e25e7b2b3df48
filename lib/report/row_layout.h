#pragma once

#include "lib/report/built_report.h"
#include "lib/report/field_resolver.h"
#include "lib/report/template_model.h"
#include "lib/report/text_measure.h"

#include <vector>

namespace ludora::report {

// One printed band (or list row): its items relative to the row's top-left corner, and its height.
struct LaidOutRow
{
    double height = 0;
    QList<PageItem> items;

    void translate(double dx, double dy);
    void append(const LaidOutRow& other, double dx, double dy);
};

// Cuts a row taller than a sheet into slices from its top down, never through a line of text; rectangles
// are divided between the slices they cross. Each item is looked at a bounded number of times, so a row
// of many sheets is cut in time proportional to its items.
class RowSlicer
{
public:
    explicit RowSlicer(LaidOutRow row);

    // What is left of the row below the slices taken.
    double remainingHeight() const { return row_.height - top_; }
    // The next slice, at most `space` high (less where a line of text would be cut), moved up to its own
    // top. Empty and 0 high when there is no room at all.
    LaidOutRow takeSlice(double space);
    // Everything below the slices taken, moved up to its own top.
    LaidOutRow rest();

private:
    double cutAboveTextLines(double cut) const;
    LaidOutRow takeUpTo(double cut);

    struct Line
    {
        double top;
        double bottom;
    };

    LaidOutRow row_;
    double top_ = 0;                    // where the rest begins, in the row's own coordinates
    std::vector<qsizetype> byTop_;      // the items other than rectangles, by their top
    std::vector<qsizetype> rectsByTop_; // the rectangles, by their top
    std::vector<Line> textLines_;       // the text lines' boxes, by their top
    double tallestLine_ = 0;
    size_t nextItem_ = 0;              // in byTop_: the first not yet sliced
    size_t nextRect_ = 0;              // in rectsByTop_: the first not yet reached
    std::vector<qsizetype> openRects_; // rectangles reached that reach further down
};

// Lays out the objects of one band for the datasets' current rows.
class RowLayout
{
public:
    RowLayout(const Template& runTemplate, FieldResolver& fields, TextMeasure& measure)
        : template_(runTemplate), fields_(fields), measure_(measure)
    {
    }

    // A stretching row is as tall as its lowest object; any other row is at least `bandHeight` high and
    // grows when a growing box or a list reaches lower.
    LaidOutRow layout(const QList<ReportObject>& objects, double bandHeight, bool stretch, int rowNumber);

    // The rows of a list, one per row of its sub-report's dataset, each relative to its own top.
    QList<LaidOutRow> listRows(const ListObject& list);

private:
    struct Placed
    {
        const ReportObject* object;
        double height;
        QList<PageItem> content; // everything but a stretched fill, which waits for the row's height
    };

    Placed place(const ReportObject& object, int rowNumber);
    void placeText(const ReportObject& object, Placed& placed);
    static std::optional<QColor> fillFor(const ReportObject& object, int rowNumber);

    const Template& template_;
    FieldResolver& fields_;
    TextMeasure& measure_;
};

} // namespace ludora::report
