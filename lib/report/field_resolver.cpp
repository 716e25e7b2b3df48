/*
 * Opens each dataset a template names and records its row count, then replaces field and variable
 * references in a text with values from each dataset's current row. open() has to run before
 * resolve(), because a dataset with no recorded count reads as empty. Failures become messages and
 * a zero count rather than exceptions.
 */
#include "lib/report/field_resolver.h"

#include "lib/report/display_format.h"
#include "lib/report/text_parts.h"

#include <exception>

namespace ludora::report {

QStringList FieldResolver::open(const QStringList& datasetNames)
{
    QStringList errors;
    for (const QString& name : datasetNames) {
        ReportDataSource* source = sources_.value(name);
        if (!source) {
            errors.append(QStringLiteral("The dataset \"%1\" is not available.").arg(name));
            // A missing dataset counts zero rows, so all of its fields print empty.
            rowCounts_[name] = 0;
            continue;
        }
        try {
            source->open();
            // The count is read only after open() succeeded; a throw from rowCount() is caught the
            // same way.
            rowCounts_[name] = source->rowCount();
        } catch (const std::exception& error) {
            errors.append(QStringLiteral("%1: %2").arg(name, QString::fromStdString(error.what())));
            rowCounts_[name] = 0;
        }
    }
    return errors;
}

int FieldResolver::rowCount(const QString& dataset) const
{
    return rowCounts_.value(dataset, 0);
}

QString FieldResolver::resolve(const QString& text, const QString& format) const
{
    // Without '[' there is no reference, so the text is returned without being split.
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString result;
    for (const TextPart& part : splitTextParts(text)) {
        switch (part.kind) {
        case TextPart::Kind::Literal:
            result += part.text;
            break;
        case TextPart::Kind::Field:
            result += fieldText(part.dataset, part.field, format);
            break;
        case TextPart::Kind::Variable:
            // Only the Date variable produces text; any other variable prints nothing.
            if (part.text == QLatin1String("Date"))
                result += runDate_.toString(QLatin1String(shortDateFormat));
            break;
        }
    }
    return result;
}

QString FieldResolver::fieldText(const QString& dataset, const QString& field, const QString& format) const
{
    // With no current row set, a dataset reads row 0. A row at or past the count, which includes
    // every row of an empty or failed dataset, gives an empty text.
    const int row = currentRows_.value(dataset, 0);
    if (row >= rowCount(dataset))
        return {};
    // Getting here needs a positive count, and open() records one only for a source it found.
    const ReportDataSource* source = sources_.value(dataset);
    // With no format the source's own display text is used; otherwise the raw value goes through
    // applyFormat.
    if (format.isEmpty())
        return source->displayText(row, field);
    return applyFormat(format, source->value(row, field));
}

} // namespace ludora::report
