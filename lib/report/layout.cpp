/*
 * Lays a template out on sheets. layoutReport copies the template, opens its datasets through a
 * FieldResolver and gives a Paginator the row layout and text measure. A banded template prints
 * its title bands once, then its header bands, then one row per dataset row of each data band; a
 * row that does not fit starts a new sheet with the headers repeated. A template without bands
 * places its sheet objects once and runs its lists down further sheets. Paginator tracks the last
 * sheet and y_, the top of the next row in millimetres; page numbers are added last, once the
 * sheet count is known.
 */
#include "lib/report/layout.h"

#include "lib/report/report_script.h"
#include "lib/report/row_layout.h"
#include "lib/report/text_measure.h"

#include <algorithm>

namespace ludora::report {

namespace {

// Slack for floating-point sums of heights: a row that overshoots the free space by less than this
// still counts as fitting.
constexpr double tolerance = 1e-6;
const FontSpec continuationFont{QStringLiteral("Arial"), 10, true};
const FontSpec pageNumberFont{QStringLiteral("Arial"), 8};

// The top of the first sheet's topmost object and the left of its leftmost one: where a further sheet
// may begin.
QPointF firstSheetCorner(const Template& report)
{
    // -1 means nothing seen yet; with no visible object both stay -1 and the max calls below turn
    // the corner into (0, 0).
    double top = -1, left = -1;
    auto consider = [&](const QList<ReportObject>& objects, double offset) {
        for (const ReportObject& object : objects) {
            if (!object.visible)
                continue;
            if (top < 0 || offset + object.top < top)
                top = offset + object.top;
            if (left < 0 || object.left < left)
                left = object.left;
        }
    };
    consider(report.sheetObjects, 0);
    // Title bands print first, one below another, so each title band's objects are offset by the
    // heights of the title bands above it; other kinds of band are not considered.
    double bandTop = 0;
    for (const Band& band : report.bands) {
        if (band.kind != BandKind::Title)
            continue;
        consider(band.objects, bandTop);
        bandTop += band.height;
    }
    // The corner is relative to the template margins; the Paginator constructor adds marginTop and
    // marginLeft.
    return QPointF(std::max(left, 0.0), std::max(top, 0.0));
}

// Fills each sheet's page-number line with its position among all sheets of this report and
// centres it. A sheet whose pageNumberItem is -1, out of range or not a text item is left
// unchanged. Example: on a 210 mm sheet a text 30 mm wide starts at (210 - 30) / 2 = 90 mm.
void writePageNumbers(BuiltReport& report, TextMeasure& measure)
{
    const qsizetype count = report.pages.size();
    for (qsizetype i = 0; i < count; ++i) {
        BuiltPage& page = report.pages[i];
        if (page.pageNumberItem < 0 || page.pageNumberItem >= page.items.size())
            continue;
        auto* line = std::get_if<TextItem>(&page.items[page.pageNumberItem]);
        if (!line)
            continue;
        line->text = QStringLiteral("page %1 of %2").arg(i + 1).arg(count);
        const double width = measure.width(line->font, line->text);
        const double left = (page.size.width() - width) / 2;
        line->box = QRectF(left, line->box.top(), width, line->box.height());
        // The baseline sits one ascent below the box top, as putLine places it.
        line->origin = QPointF(left, line->box.top() + measure.ascent(line->font));
    }
}

// Places rows on sheets one below the other, starting new sheets as rows run out of room.
class Paginator
{
public:
    Paginator(Template& runTemplate, RowLayout& rows, BuiltReport& report, const LayoutOptions& options,
              TextMeasure& measure)
        : template_(runTemplate), page_(runTemplate.page), rows_(rows), report_(report), options_(options),
          measure_(measure)
    {
        // Rows end above whichever is larger, the template's bottom margin or the printer's
        // clearance: margin 10 and clearance 15 keep rows 15 mm above the bottom edge.
        bottomMargin_ = std::max(page_.marginBottom, options.bottomClearance);
        const QPointF corner = firstSheetCorner(runTemplate);
        continuationTop_ = page_.marginTop;
        // With the option, further sheets begin as deep as the first sheet's topmost object: top
        // margin 10 and a topmost object 25 below it give 35.
        if (options.continueAtFirstTop)
            continuationTop_ = std::max(continuationTop_, page_.marginTop + corner.y());
        // Used only to place the continuation caption; set from the corner whether or not
        // continueAtFirstTop is on.
        continuationLeft_ = page_.marginLeft + corner.x();
    }

    void buildBandedPages(FieldResolver& fields);
    void buildSheet();

private:
    void newSheet();
    // May be negative once y_ has passed the bottom margin.
    double spaceLeft() const { return page_.height - bottomMargin_ - y_; }
    // True while only the caption and repeated headers are on the sheet, so a row too tall for it
    // is not pushed to yet another sheet.
    bool sheetIsEmpty() const { return y_ <= contentTop_ + tolerance; }
    void put(const LaidOutRow& row, double left);
    void putDataRow(LaidOutRow row, const Band& band, FieldResolver& fields);
    void putHeaders();
    void putSheetList(const ReportObject& list);
    void addOutline(const Band& band, FieldResolver& fields);
    void putLine(BuiltPage& page, const QString& text, const FontSpec& font, const QRectF& box);

public:
    void numberPages();

private:
    Template& template_;
    const PageSetup& page_;
    RowLayout& rows_;
    BuiltReport& report_;
    const LayoutOptions& options_;
    TextMeasure& measure_;
    double bottomMargin_ = 0;
    double continuationTop_ = 0;
    double continuationLeft_ = 0;
    // Top of the next row on the last sheet.
    double y_ = 0;
    double contentTop_ = 0; // where rows start on the current sheet, below any repeated headers
};

void Paginator::newSheet()
{
    // Every sheet takes the template's page size; the first starts at the top margin, later ones
    // at continuationTop_ under the optional caption.
    report_.pages.append(BuiltPage{QSizeF(page_.width, page_.height), {}});
    y_ = page_.marginTop;
    if (report_.pages.size() > 1) {
        y_ = continuationTop_;
        if (!options_.continuationCaption.isEmpty()) {
            const double height = measure_.lineHeight(continuationFont);
            // Example: page 210, right margin 10 and caption left 15 give 210 - 10 - 30 = 170 mm;
            // clamped at 0 on narrow pages.
            const double width = page_.width - page_.marginRight - 2 * continuationLeft_;
            putLine(report_.pages.last(), options_.continuationCaption, continuationFont,
                    QRectF(continuationLeft_, y_, std::max(width, 0.0), height));
            // 1 mm gap between the caption and what follows it.
            y_ += height + 1;
        }
    }
    // Rows start here unless putHeaders moves contentTop_ below the headers.
    contentTop_ = y_;
}

void Paginator::putLine(BuiltPage& page, const QString& text, const FontSpec& font, const QRectF& box)
{
    const QPointF origin(box.left(), box.top() + measure_.ascent(font));
    page.items.append(TextItem{box, origin, text, font, QColor(Qt::black)});
}

// "page n of m" centred at the foot of every sheet, below the last row.
void Paginator::numberPages()
{
    const double height = measure_.lineHeight(pageNumberFont);
    // The number line sits 2 mm below where the bottom margin begins, taking at least 9 mm as that
    // margin: on a 297 mm page a margin of 15 puts it at 284, a margin of 5 at 290.
    const double top = page_.height - std::max(bottomMargin_, 9.0) + 2;
    for (BuiltPage& page : report_.pages) {
        // The index is taken before the append, so it names the empty line that writePageNumbers
        // fills and that numberPages() can refill later.
        page.pageNumberItem = page.items.size();
        putLine(page, QString(), pageNumberFont, QRectF(0, top, 0, height));
    }
    writePageNumbers(report_, measure_);
}

void Paginator::put(const LaidOutRow& row, double left)
{
    report_.pages.last().items.reserve(report_.pages.last().items.size() + row.items.size());
    // The row is copied so the caller's row keeps its band-relative coordinates; y_ then advances
    // by the row's full height, including blank space below its items.
    LaidOutRow placed = row;
    placed.translate(left, y_);
    report_.pages.last().items.append(placed.items);
    y_ += row.height;
}

void Paginator::putHeaders()
{
    // Headers are laid out afresh on every sheet, so their fields read the datasets' current rows;
    // row number 0 means an odd-rows fill does not apply to them.
    for (const Band& band : template_.bands)
        if (band.kind == BandKind::Header)
            put(rows_.layout(band.objects, band.height, band.stretch, 0), page_.marginLeft);
    contentTop_ = y_;
}

void Paginator::putDataRow(LaidOutRow row, const Band& band, FieldResolver& fields)
{
    // A row that does not fit goes to a fresh sheet with repeated headers, unless the sheet holds
    // no rows yet, where moving would gain nothing.
    if (row.height > spaceLeft() + tolerance && !sheetIsEmpty()) {
        newSheet();
        putHeaders();
    }
    // Called after any sheet break, so the outline entry records the sheet and position where the
    // row really starts.
    addOutline(band, fields);
    if (row.height <= spaceLeft() + tolerance) {
        put(row, page_.marginLeft);
        return;
    }
    // A row taller than a whole sheet continues on the next sheets, never cut through a line of text.
    RowSlicer slicer(std::move(row));
    while (slicer.remainingHeight() > spaceLeft() + tolerance) {
        const LaidOutRow slice = slicer.takeSlice(spaceLeft());
        // A zero-height slice means no cut fits above the next text line; the loop stops and the
        // rest is placed on the current sheet as it is.
        if (slice.height <= tolerance)
            break;
        put(slice, page_.marginLeft);
        newSheet();
        putHeaders();
    }
    put(slicer.rest(), page_.marginLeft);
}

void Paginator::addOutline(const Band& band, FieldResolver& fields)
{
    if (band.outline.isEmpty())
        return;
    const QString text = fields.resolve(band.outline, {});
    // The sheet index counts from 0 and the position is y_ in millimetres.
    report_.outline.append(OutlineEntry{text, int(report_.pages.size() - 1), y_});
}

void Paginator::buildBandedPages(FieldResolver& fields)
{
    newSheet();
    for (const Band& band : template_.bands)
        if (band.kind == BandKind::Title)
            put(rows_.layout(band.objects, band.height, band.stretch, 0), page_.marginLeft);
    putHeaders();
    int rowNumber = 0;
    for (const Band& band : template_.bands) {
        if (band.kind != BandKind::Data)
            continue;
        // A data band without a dataset prints once; a band whose dataset failed or is missing has
        // 0 rows and prints nothing.
        const int count = band.dataset.isEmpty() ? 1 : fields.rowCount(band.dataset);
        for (int r = 0; r < count; ++r) {
            // Selects the row the band's fields read while it is laid out and while the outline
            // text is resolved.
            fields.setCurrentRow(band.dataset, r);
            // Counts from 1 over all data bands of the run, not per band.
            ++rowNumber;
            putDataRow(rows_.layout(band.objects, band.height, band.stretch, rowNumber), band, fields);
            // The script runs once per printed row and may change the run template, for example an
            // object's visibility, which then applies to the rows laid out after it.
            if (template_.script) {
                ReportRun run(template_, rowNumber);
                template_.script->afterRowPrinted(band, run);
            }
        }
        // Back to row 0, so fields read after this band see the dataset's first row.
        fields.setCurrentRow(band.dataset, 0);
    }
}

// A page without bands: every object once at its place on the first sheet; lists run down from their
// place and continue on further sheets.
void Paginator::buildSheet()
{
    newSheet();
    QList<ReportObject> fixed;
    for (const ReportObject& object : template_.sheetObjects)
        if (object.kind != ObjectKind::List)
            fixed.append(object);
    // Non-list objects form one row with stretch on, so its height is that of the lowest object;
    // row number 1 lets odd-row fills apply.
    LaidOutRow sheet = rows_.layout(fixed, 0, true, 1);
    sheet.translate(page_.marginLeft, page_.marginTop);
    report_.pages.first().items.append(sheet.items);
    // Lists are placed after the fixed objects, so on the first sheet their items are painted
    // above them.
    for (const ReportObject& object : template_.sheetObjects)
        if (object.kind == ObjectKind::List && object.visible)
            putSheetList(object);
}

void Paginator::putSheetList(const ReportObject& list)
{
    int sheet = 0;
    // Each list starts at its own top on the first sheet and counts its own sheets from 0.
    y_ = page_.marginTop + list.top;
    for (const LaidOutRow& row : rows_.listRows(list.list)) {
        // A row that does not fit moves to the next sheet, which is created only if no earlier
        // list has made it, so several lists share the further sheets.
        if (row.height > spaceLeft() + tolerance) {
            ++sheet;
            if (sheet >= report_.pages.size())
                newSheet();
            // A list resumes at its continueTop below the top margin (0 when unset), but never
            // above the caption: continueTop 20 with margin 10 gives 30, raised to 35 if rows
            // start there.
            y_ = std::max(contentTop_, page_.marginTop + list.list.continueTop.value_or(0));
        }
        LaidOutRow placed = row;
        placed.translate(page_.marginLeft + list.left, y_);
        report_.pages[sheet].items.append(placed.items);
        y_ += row.height;
    }
}

} // namespace

BuiltReport layoutReport(const Template& report, const DataSources& sources, const LayoutOptions& options)
{
    // The script and RowLayout work on this copy, never on the caller's template.
    Template runTemplate = report;
    BuiltReport built;
    built.title = report.title;
    FieldResolver fields(sources, options.runDate);
    // Datasets that fail to open become errors in the result; the build goes on with those
    // datasets empty.
    built.errors = fields.open(runTemplate.datasetNames());
    TextMeasure measure;
    RowLayout rows(runTemplate, fields, measure);
    Paginator paginator(runTemplate, rows, built, options, measure);
    // A template without bands is one positioned sheet; otherwise it is banded.
    if (runTemplate.bands.isEmpty())
        paginator.buildSheet();
    else
        paginator.buildBandedPages(fields);
    if (options.pageNumbers)
        paginator.numberPages();
    return built;
}

void numberPages(BuiltReport& report)
{
    // A fresh TextMeasure is enough, since each line is re-centred for its new text width.
    TextMeasure measure;
    writePageNumbers(report, measure);
}

} // namespace ludora::report
