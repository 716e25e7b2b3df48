#pragma once

#include "lib/report/font_spec.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace ludora::report {

class ReportScript;

enum class HAlign
{
    Left,
    Center,
    Right
};
enum class LineStyle
{
    Solid,
    Dotted
};
// Which rows of a data band fill a rectangle: all of them, or rows 1, 3, 5, ... of the run.
enum class FillRows
{
    All,
    Odd
};

// A text box. Its text may hold field references "[dataset.FIELD]" and the variable "[Date]" (the day
// the report is built); "[[" stands for a literal "[".
struct TextObject
{
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    HAlign align = HAlign::Left;
    bool wrap = true;
    bool grow = false; // grows downward until the whole text is shown
    QString format;    // applied to the raw value of each field reference, see display_format.h
    std::optional<QColor> fill;
};

struct LineObject
{
    LineStyle style = LineStyle::Solid;
    double thickness = 0.2;
    QColor color = Qt::black;
};

struct RectObject
{
    std::optional<QColor> fill;
    FillRows fillRows = FillRows::All;
};

// A list of rows of another dataset, laid out by a named sub-report.
struct ListObject
{
    QString subReport;
    // Where rows resume on a further sheet when the list runs past the bottom of a band-less page.
    std::optional<double> continueTop;
};

enum class ObjectKind
{
    Text,
    Line,
    Rect,
    List
};

// Geometry in millimetres, relative to the band (or the sheet for a band-less page).
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    bool stretchToBottom = false; // reaches down to the printed bottom of its row
    TextObject text;
    LineObject line;
    RectObject rect;
    ListObject list;
};

enum class BandKind
{
    Title,  // once, at the top of the first sheet
    Header, // under the title, and at the top of every further sheet
    Data    // once per row of its dataset
};

struct Band
{
    BandKind kind = BandKind::Data;
    QString name;
    double height = 0;
    QString dataset;      // data bands only
    bool stretch = false; // printed as tall as its lowest box instead of its laid-out height
    QString outline;      // text of an outline entry per printed row, with field references
    QList<ReportObject> objects;
};

struct SubReport
{
    QString dataset;
    double rowHeight = 0;
    QList<ReportObject> objects;
};

struct PageSetup
{
    double width = 210, height = 297;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

// A report template: one printed page design with its bands, or with objects placed directly on the sheet,
// and the sub-reports that its lists name.
struct Template
{
    QString name;
    QString title; // shown by the preview and stored in exported files
    PageSetup page;
    QList<Band> bands;
    QList<ReportObject> sheetObjects; // placed once on the first sheet, for pages without bands
    QHash<QString, SubReport> subReports;
    std::shared_ptr<const ReportScript> script;

    // Every dataset that a band, list or field reference names.
    QStringList datasetNames() const;
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
    // Sets the named text object's text, taken literally (no field references); false when the template has
    // no such object.
    bool setText(const QString& objectName, const QString& text);
};

} // namespace ludora::report
