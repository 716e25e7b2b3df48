/*
 * Answers questions about a Template by walking its bands, then its sheet objects, then its
 * sub-reports: which datasets it uses and which object has a given name. setText and ReportRun's
 * visibility calls all go through findObject, the const overload where nothing is changed.
 */
#include "lib/report/template_model.h"

#include "lib/report/report_script.h"
#include "lib/report/text_parts.h"

namespace ludora::report {

namespace {

// Only text objects can hold field references; each field's dataset is added once, in the order
// first met.
void addDatasetsOfObjects(const QList<ReportObject>& objects, QStringList& names)
{
    for (const ReportObject& object : objects) {
        if (object.kind != ObjectKind::Text)
            continue;
        for (const TextPart& part : splitTextParts(object.text.text))
            if (part.kind == TextPart::Kind::Field && !names.contains(part.dataset))
                names.append(part.dataset);
    }
}

void addDataset(const QString& name, QStringList& names)
{
    // Non-data bands and sub-reports without a dataset carry an empty name, which is skipped.
    if (!name.isEmpty() && !names.contains(name))
        names.append(name);
}

// The return type follows the constness of `objects`, so one helper serves both findObject
// overloads; the first object with the name wins.
template <typename Objects> auto findIn(Objects& objects, const QString& name) -> decltype(&objects[0])
{
    for (auto& object : objects)
        if (object.name == name)
            return &object;
    return nullptr;
}

} // namespace

QStringList Template::datasetNames() const
{
    QStringList names;
    for (const Band& band : bands) {
        addDataset(band.dataset, names);
        addDatasetsOfObjects(band.objects, names);
    }
    addDatasetsOfObjects(sheetObjects, names);
    for (const SubReport& sub : subReports) {
        addDataset(sub.dataset, names);
        addDatasetsOfObjects(sub.objects, names);
    }
    return names;
}

// Walks the lists without const so that a template sharing its data with another copy detaches before
// one of its objects is changed.
ReportObject* Template::findObject(const QString& name)
{
    for (Band& band : bands)
        if (auto* found = findIn(band.objects, name))
            return found;
    if (auto* found = findIn(sheetObjects, name))
        return found;
    // Sub-reports come last and in the hash's own order, so a name repeated across sub-reports may
    // match any one of them.
    for (SubReport& sub : subReports)
        if (auto* found = findIn(sub.objects, name))
            return found;
    return nullptr;
}

const ReportObject* Template::findObject(const QString& name) const
{
    for (const Band& band : bands)
        if (auto* found = findIn(band.objects, name))
            return found;
    if (auto* found = findIn(sheetObjects, name))
        return found;
    for (const SubReport& sub : subReports)
        if (auto* found = findIn(sub.objects, name))
            return found;
    return nullptr;
}

bool Template::setText(const QString& objectName, const QString& text)
{
    ReportObject* object = findObject(objectName);
    if (!object || object->kind != ObjectKind::Text)
        return false;
    // replace works in place, hence the copy; doubling each '[' makes splitTextParts read it back
    // as a literal, so "a[b]" is stored as "a[[b]" and printed as "a[b]".
    QString literal = text;
    object->text.text = literal.replace(QLatin1Char('['), QStringLiteral("[["));
    return true;
}

bool ReportRun::isVisible(const QString& objectName) const
{
    // std::as_const picks the const overload so that merely asking does not detach the template;
    // an unknown name reads as invisible.
    const ReportObject* object = std::as_const(template_).findObject(objectName);
    return object && object->visible;
}

void ReportRun::setVisible(const QString& objectName, bool visible)
{
    // An unknown name is silently ignored.
    if (ReportObject* object = template_.findObject(objectName))
        object->visible = visible;
}

} // namespace ludora::report
