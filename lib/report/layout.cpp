#include "lib/report/layout.h"

#include "lib/report/report_script.h"
#include "lib/report/row_layout.h"
#include "lib/report/text_measure.h"

namespace ludora::report {

namespace {

constexpr double tolerance = 1e-6;

// Places rows on sheets one below the other, starting new sheets as rows run out of room.
class Paginator
{
public:
    Paginator(Template& runTemplate, RowLayout& rows, BuiltReport& report)
        : template_(runTemplate), page_(runTemplate.page), rows_(rows), report_(report)
    {
    }

    void buildBandedPages(FieldResolver& fields);
    void buildSheet();

private:
    void newSheet();
    double spaceLeft() const { return page_.height - page_.marginBottom - y_; }
    bool sheetIsEmpty() const { return y_ <= contentTop_ + tolerance; }
    void put(const LaidOutRow& row, double left);
    void putDataRow(LaidOutRow row, const Band& band, FieldResolver& fields);
    void putHeaders();
    void putSheetList(const ReportObject& list);
    void addOutline(const Band& band, FieldResolver& fields);

    Template& template_;
    const PageSetup& page_;
    RowLayout& rows_;
    BuiltReport& report_;
    double y_ = 0;
    double contentTop_ = 0; // where rows start on the current sheet, below any repeated headers
};

void Paginator::newSheet()
{
    report_.pages.append(BuiltPage{QSizeF(page_.width, page_.height), {}});
    y_ = page_.marginTop;
    contentTop_ = y_;
}

void Paginator::put(const LaidOutRow& row, double left)
{
    report_.pages.last().items.reserve(report_.pages.last().items.size() + row.items.size());
    LaidOutRow placed = row;
    placed.translate(left, y_);
    report_.pages.last().items.append(placed.items);
    y_ += row.height;
}

void Paginator::putHeaders()
{
    for (const Band& band : template_.bands)
        if (band.kind == BandKind::Header)
            put(rows_.layout(band.objects, band.height, band.stretch, 0), page_.marginLeft);
    contentTop_ = y_;
}

void Paginator::putDataRow(LaidOutRow row, const Band& band, FieldResolver& fields)
{
    if (row.height > spaceLeft() + tolerance && !sheetIsEmpty()) {
        newSheet();
        putHeaders();
    }
    addOutline(band, fields);
    // A row taller than a whole sheet continues on the next sheets, never cut through a line of text.
    while (row.height > spaceLeft() + tolerance) {
        auto [above, below] = splitRow(row, spaceLeft());
        if (above.items.isEmpty() && below.height >= row.height - tolerance)
            break;
        put(above, page_.marginLeft);
        newSheet();
        putHeaders();
        row = below;
    }
    put(row, page_.marginLeft);
}

void Paginator::addOutline(const Band& band, FieldResolver& fields)
{
    if (band.outline.isEmpty())
        return;
    const QString text = fields.resolve(band.outline, {});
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
        const int count = band.dataset.isEmpty() ? 1 : fields.rowCount(band.dataset);
        for (int r = 0; r < count; ++r) {
            fields.setCurrentRow(band.dataset, r);
            ++rowNumber;
            putDataRow(rows_.layout(band.objects, band.height, band.stretch, rowNumber), band, fields);
            if (template_.script) {
                ReportRun run(template_, rowNumber);
                template_.script->afterRowPrinted(band, run);
            }
        }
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
    LaidOutRow sheet = rows_.layout(fixed, 0, true, 1);
    sheet.translate(page_.marginLeft, page_.marginTop);
    report_.pages.first().items.append(sheet.items);
    for (const ReportObject& object : template_.sheetObjects)
        if (object.kind == ObjectKind::List && object.visible)
            putSheetList(object);
}

void Paginator::putSheetList(const ReportObject& list)
{
    int sheet = 0;
    y_ = page_.marginTop + list.top;
    for (const LaidOutRow& row : rows_.listRows(list.list)) {
        if (row.height > spaceLeft() + tolerance) {
            ++sheet;
            if (sheet >= report_.pages.size())
                newSheet();
            y_ = page_.marginTop + list.list.continueTop.value_or(0);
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
    Template runTemplate = report;
    BuiltReport built;
    built.title = report.title;
    FieldResolver fields(sources, options.runDate);
    built.errors = fields.open(runTemplate.datasetNames());
    TextMeasure measure;
    RowLayout rows(runTemplate, fields, measure);
    Paginator paginator(runTemplate, rows, built);
    if (runTemplate.bands.isEmpty())
        paginator.buildSheet();
    else
        paginator.buildBandedPages(fields);
    return built;
}

} // namespace ludora::report
