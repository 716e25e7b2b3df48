#pragma once

#include "lib/report/built_report.h"
#include "lib/report/field_resolver.h"
#include "lib/report/template_model.h"
#include "lib/report/text_measure.h"

namespace ludora::report {

// One printed band (or list row): its items relative to the row's top-left corner, and its height.
struct LaidOutRow
{
    double height = 0;
    QList<PageItem> items;

    void translate(double dx, double dy);
    void append(const LaidOutRow& other, double dx, double dy);
};

// Splits a row at or above `cut`, never through a line of text: the first part keeps what lies above the
// cut, the second what lies below, moved up to its own top. Rectangles are divided between the parts.
std::pair<LaidOutRow, LaidOutRow> splitRow(const LaidOutRow& row, double cut);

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
