/*
 * Turns a JSON template into a Template, reading the page, a default font, the bands with their
 * objects, the sheet objects and the sub-reports in that order. It throws ReportError through fail
 * on the first value it cannot accept. Each reader starts from the defaults of the model's types
 * and takes only the keys present, so a missing key keeps its default while a present but unknown
 * name or colour is an error. Text fonts start from the document's default font, which itself
 * starts from FontSpec's defaults. Lists are checked against the sub-report names only at the end,
 * once every sub-report has been read.
 */
#include "lib/report/template_json.h"

#include "lib/report/display_format.h"
#include "lib/report/report_error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ludora::report {

namespace {

// Every rejection goes through here, so each message starts with the same prefix; [[noreturn]]
// lets the readers below end on a call to fail without returning a value.
[[noreturn]] void fail(const QString& what)
{
    throw ReportError(QStringLiteral("Invalid report template: %1").arg(what));
}

// An absent or null value gives `fallback`; anything else must be a colour string. A number or
// other non-string value reads as an empty string and so fails as an invalid colour.
QColor colorOf(const QJsonValue& value, const QColor& fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    const QColor color = QColor::fromString(value.toString());
    if (!color.isValid())
        fail(QStringLiteral("the colour \"%1\" is not valid").arg(value.toString()));
    return color;
}

std::optional<QColor> optionalColorOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The fallback is never reached here, since absent and null were handled above; an invalid
    // string still fails.
    return colorOf(value, {});
}

FontSpec fontOf(const QJsonValue& value, FontSpec font)
{
    // A missing or non-object value gives an empty object, so every field keeps the value of the
    // font passed in.
    const QJsonObject json = value.toObject();
    font.family = json.value(QLatin1String("family")).toString(font.family);
    font.pointSize = json.value(QLatin1String("size")).toDouble(font.pointSize);
    font.bold = json.value(QLatin1String("bold")).toBool(font.bold);
    font.italic = json.value(QLatin1String("italic")).toBool(font.italic);
    return font;
}

HAlign alignOf(const QString& name)
{
    // A missing "align" reads as an empty string and means left.
    if (name.isEmpty() || name == QLatin1String("left"))
        return HAlign::Left;
    if (name == QLatin1String("center"))
        return HAlign::Center;
    if (name == QLatin1String("right"))
        return HAlign::Right;
    fail(QStringLiteral("unknown alignment \"%1\"").arg(name));
}

void readText(const QJsonObject& json, const FontSpec& defaultFont, TextObject& text)
{
    text.text = json.value(QLatin1String("text")).toString();
    text.font = fontOf(json.value(QLatin1String("font")), defaultFont);
    text.color = colorOf(json.value(QLatin1String("color")), Qt::black);
    text.align = alignOf(json.value(QLatin1String("align")).toString());
    text.wrap = json.value(QLatin1String("wrap")).toBool(true);
    text.grow = json.value(QLatin1String("grow")).toBool(false);
    text.format = json.value(QLatin1String("format")).toString();
    // Rejects any format name that isValidFormat does not accept, quoting it in the message.
    if (!isValidFormat(text.format))
        fail(QStringLiteral("unknown format \"%1\"").arg(text.format));
    text.fill = optionalColorOf(json.value(QLatin1String("fill")));
}

void readLine(const QJsonObject& json, LineObject& line)
{
    // A missing style is solid; any value other than the two known names is rejected before it is
    // mapped.
    const QString style = json.value(QLatin1String("style")).toString(QStringLiteral("solid"));
    if (style != QLatin1String("solid") && style != QLatin1String("dotted"))
        fail(QStringLiteral("unknown line style \"%1\"").arg(style));
    line.style = style == QLatin1String("dotted") ? LineStyle::Dotted : LineStyle::Solid;
    // Without the key this keeps the thickness of the freshly built LineObject, 0.2.
    line.thickness = json.value(QLatin1String("thickness")).toDouble(line.thickness);
    line.color = colorOf(json.value(QLatin1String("color")), Qt::black);
}

void readRect(const QJsonObject& json, RectObject& rect)
{
    rect.fill = optionalColorOf(json.value(QLatin1String("fill")));
    const QString rows = json.value(QLatin1String("fillRows")).toString(QStringLiteral("all"));
    if (rows != QLatin1String("all") && rows != QLatin1String("odd"))
        fail(QStringLiteral("unknown fillRows \"%1\"").arg(rows));
    rect.fillRows = rows == QLatin1String("odd") ? FillRows::Odd : FillRows::All;
}

ReportObject objectOf(const QJsonObject& json, const FontSpec& defaultFont)
{
    // Missing geometry reads as 0 and visibility defaults to true; only the member matching the
    // type is read, and the other kind-specific members keep their defaults.
    ReportObject object;
    object.name = json.value(QLatin1String("name")).toString();
    object.left = json.value(QLatin1String("left")).toDouble();
    object.top = json.value(QLatin1String("top")).toDouble();
    object.width = json.value(QLatin1String("width")).toDouble();
    object.height = json.value(QLatin1String("height")).toDouble();
    object.visible = json.value(QLatin1String("visible")).toBool(true);
    object.stretchToBottom = json.value(QLatin1String("stretchToBottom")).toBool(false);
    // A missing or non-string "type" reads as empty and is rejected below as unknown.
    const QString type = json.value(QLatin1String("type")).toString();
    if (type == QLatin1String("text")) {
        object.kind = ObjectKind::Text;
        readText(json, defaultFont, object.text);
    } else if (type == QLatin1String("line")) {
        object.kind = ObjectKind::Line;
        readLine(json, object.line);
    } else if (type == QLatin1String("rect")) {
        object.kind = ObjectKind::Rect;
        readRect(json, object.rect);
    } else if (type == QLatin1String("list")) {
        object.kind = ObjectKind::List;
        object.list.subReport = json.value(QLatin1String("subReport")).toString();
        // continueTop stays empty unless the key is present; a present value that is not a number
        // reads as 0.
        if (json.contains(QLatin1String("continueTop")))
            object.list.continueTop = json.value(QLatin1String("continueTop")).toDouble();
    } else {
        fail(QStringLiteral("unknown object type \"%1\"").arg(type));
    }
    return object;
}

QList<ReportObject> objectsOf(const QJsonValue& value, const FontSpec& defaultFont)
{
    QList<ReportObject> objects;
    // A missing or non-array value gives no objects; an element that is not an object reads as
    // empty and then fails for its missing type.
    for (const QJsonValue& each : value.toArray())
        objects.append(objectOf(each.toObject(), defaultFont));
    return objects;
}

BandKind bandKindOf(const QString& name)
{
    if (name == QLatin1String("title"))
        return BandKind::Title;
    if (name == QLatin1String("header"))
        return BandKind::Header;
    if (name == QLatin1String("data"))
        return BandKind::Data;
    // Unlike alignment, a band kind has no default: a missing "kind" fails here.
    fail(QStringLiteral("unknown band kind \"%1\"").arg(name));
}

Band bandOf(const QJsonObject& json, const FontSpec& defaultFont)
{
    Band band;
    band.kind = bandKindOf(json.value(QLatin1String("kind")).toString());
    band.name = json.value(QLatin1String("name")).toString();
    band.height = json.value(QLatin1String("height")).toDouble();
    band.dataset = json.value(QLatin1String("dataset")).toString();
    band.stretch = json.value(QLatin1String("stretch")).toBool(false);
    band.outline = json.value(QLatin1String("outline")).toString();
    band.objects = objectsOf(json.value(QLatin1String("objects")), defaultFont);
    // Checked after the objects are read, so an error inside an object is reported before a
    // missing dataset.
    if (band.kind == BandKind::Data && band.dataset.isEmpty())
        fail(QStringLiteral("the data band \"%1\" names no dataset").arg(band.name));
    return band;
}

PageSetup pageOf(const QJsonObject& json)
{
    // Starts from 210 by 297 with zero margins; an absent "page" keeps all of these.
    PageSetup page;
    page.width = json.value(QLatin1String("width")).toDouble(page.width);
    page.height = json.value(QLatin1String("height")).toDouble(page.height);
    const QJsonArray margins = json.value(QLatin1String("margins")).toArray();
    // An absent or empty array keeps the zero margins; any count other than four fails.
    if (!margins.isEmpty() && margins.size() != 4)
        fail(QStringLiteral("margins need four values"));
    if (margins.size() == 4) {
        page.marginLeft = margins.at(0).toDouble();
        page.marginTop = margins.at(1).toDouble();
        page.marginRight = margins.at(2).toDouble();
        page.marginBottom = margins.at(3).toDouble();
    }
    // Only the vertical room is checked against the margins: a height of 297 with top and bottom
    // margins of 10 passes, since 297 > 20, while a height of 20 fails.
    if (page.width <= 0 || page.height <= page.marginTop + page.marginBottom)
        fail(QStringLiteral("the page has no room"));
    return page;
}

// Only list objects are checked; each must name a key already in report.subReports.
void checkListsNameSubReports(const Template& report, const QList<ReportObject>& objects)
{
    for (const ReportObject& object : objects)
        if (object.kind == ObjectKind::List && !report.subReports.contains(object.list.subReport))
            fail(QStringLiteral("the list names the unknown sub-report \"%1\"").arg(object.list.subReport));
}

} // namespace

Template templateFromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A syntax error fails with Qt's own description of it.
    if (error.error != QJsonParseError::NoError)
        fail(error.errorString());
    if (!document.isObject())
        fail(QStringLiteral("the document is not an object"));
    const QJsonObject root = document.object();
    Template report;
    report.name = root.value(QLatin1String("name")).toString();
    report.title = root.value(QLatin1String("title")).toString();
    report.page = pageOf(root.value(QLatin1String("page")).toObject());
    // Built once from FontSpec's defaults and handed to every text object as its starting font.
    const FontSpec defaultFont = fontOf(root.value(QLatin1String("font")), FontSpec{});
    for (const QJsonValue& band : root.value(QLatin1String("bands")).toArray())
        report.bands.append(bandOf(band.toObject(), defaultFont));
    report.sheetObjects = objectsOf(root.value(QLatin1String("objects")), defaultFont);
    const QJsonObject subReports = root.value(QLatin1String("subReports")).toObject();
    // Each key of "subReports" becomes the sub-report's name; a missing dataset reads as empty and
    // a missing rowHeight as 0.
    for (auto it = subReports.begin(); it != subReports.end(); ++it) {
        const QJsonObject sub = it.value().toObject();
        report.subReports.insert(it.key(),
                                 SubReport{sub.value(QLatin1String("dataset")).toString(),
                                           sub.value(QLatin1String("rowHeight")).toDouble(),
                                           objectsOf(sub.value(QLatin1String("objects")), defaultFont)});
    }
    // Runs only after the sub-report loop, so a list may name a sub-report that appears later in
    // the document.
    for (const Band& band : report.bands)
        checkListsNameSubReports(report, band.objects);
    checkListsNameSubReports(report, report.sheetObjects);
    return report;
}

Template loadTemplateFile(const QString& path)
{
    QFile file(path);
    // An unreadable file throws with the path and the device's error text; parse errors come from
    // templateFromJson instead.
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Cannot read the report template %1: %2").arg(path, file.errorString()));
    return templateFromJson(file.readAll());
}

} // namespace ludora::report
