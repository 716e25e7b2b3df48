/*
 * Turns raw values into report text: a default text for dates, times and other values, edit masks
 * that insert literals into a stored value, and '#'/'0' number patterns. applyFormat chooses by
 * prefix and passes the value's default text to the mask or number code. A mask with bars is split
 * into forms, and each form is parsed into literal places and value places. The first form that
 * fits is laid out left to right, or right to left with '!'.
 */
#include "lib/report/display_format.h"

#include <algorithm>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace ludora::report {

namespace {

const QLatin1String maskPrefix("mask:");
const QLatin1String numberPrefix("number:");

bool isMaskPlace(QChar c)
{
    // Each of these takes one character of the value; the character's kind is not checked.
    return QStringLiteral("LlAaCc09#").contains(c);
}

bool isDirective(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<');
}

// The mask split into its places: for each, either a literal character or a value place (a null QChar).
struct ParsedMask
{
    QList<QChar> places;
    bool fillFromRight = false;
    // With no second field the mask counts as storing its literals, so applyEditMask returns the
    // value unchanged.
    bool savesLiterals = true;
    QChar blank = QLatin1Char(' ');
};

ParsedMask parseMask(const QString& mask)
{
    ParsedMask parsed;
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char(';'))
            break;
        // A backslash makes the next character a literal even if it is a place or a directive; a
        // trailing backslash falls through and becomes a literal itself.
        if (c == QLatin1Char('\\') && i + 1 < mask.size())
            parsed.places.append(mask.at(++i));
        else if (c == QLatin1Char('!'))
            parsed.fillFromRight = true;
        else if (isDirective(c))
            continue;
        else if (isMaskPlace(c))
            parsed.places.append(QChar());
        else
            parsed.places.append(c);
    }
    // mid(i) starts at the first ';', so field 0 is empty and fields 1 and 2 are the literals flag
    // and the blank; e.g. ";0; " gives savesLiterals false and the blank ' '. With no ';', there
    // is only one field.
    const QStringList fields = mask.mid(i).split(QLatin1Char(';'));
    if (fields.size() > 1)
        parsed.savesLiterals = fields.at(1) != QLatin1String("0");
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        parsed.blank = fields.at(2).at(0);
    return parsed;
}

QString removeTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // Quoted text is copied with its quotes; outside quotes each time-zone 't' is dropped, and
        // simplified() closes the gap it leaves.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

} // namespace

QString longTimeFormat()
{
    return removeTimeZone(QLocale().timeFormat(QLocale::LongFormat));
}

QString defaultDisplayText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QLatin1String(shortDateFormat));
    case QMetaType::QTime:
        return value.toTime().toString(longTimeFormat());
    case QMetaType::QDateTime:
        // A date-time shows only its date.
        return value.toDateTime().date().toString(QLatin1String(shortDateFormat));
    default:
        // A null value gives an empty text rather than toString() of the null.
        return value.isNull() ? QString() : value.toString();
    }
}

namespace {

// The forms of a mask's pattern ("short|long;0; " gives "short;0; " and "long;0; ").
QStringList maskForms(const QString& mask)
{
    // Starts with one empty form. Each '|' before the first ';' opens another form, and escapes
    // are kept so that parseMask still sees them.
    QStringList forms(QString{});
    qsizetype i = 0;
    for (; i < mask.size() && mask.at(i) != QLatin1Char(';'); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            forms.last() += c;
            forms.last() += mask.at(++i);
        } else if (c == QLatin1Char('|')) {
            forms.append(QString{});
        } else {
            forms.last() += c;
        }
    }
    // Each form gets the shared tail from the first ';' on.
    for (QString& form : forms)
        form += mask.mid(i);
    return forms;
}

qsizetype placeCount(const ParsedMask& parsed)
{
    // Value places are the null QChars.
    return std::count(parsed.places.cbegin(), parsed.places.cend(), QChar());
}

} // namespace

QString applyEditMask(const QString& mask, const QString& value)
{
    // A value takes the first form with room for it: ten digits of a phone, or eleven.
    const QStringList forms = maskForms(mask);
    ParsedMask parsed = parseMask(forms.first());
    // Later forms are tried only while the current one stores no literals and has fewer places
    // than the value has characters. The last form is used even if it is still too short; e.g. a
    // 10-place form meets an 11-digit value and moves on to the 11-place form.
    for (qsizetype f = 1; f < forms.size() && !parsed.savesLiterals && placeCount(parsed) < value.size(); ++f)
        parsed = parseMask(forms.at(f));
    if (parsed.savesLiterals)
        return value;
    QString result;
    if (!parsed.fillFromRight) {
        qsizetype next = 0;
        for (const QChar place : parsed.places) {
            if (!place.isNull())
                result += place;
            else
                result += next < value.size() ? value.at(next++) : parsed.blank;
        }
        // Characters beyond the places are appended unformatted, and places with no character left
        // take the blank.
        return result + value.mid(next);
    }
    // Fills from the last place backwards, and any leftover leading characters go in front; e.g.
    // mask "!99-99;0; " with "123" gives " 1-23".
    qsizetype next = value.size();
    for (auto place = parsed.places.crbegin(); place != parsed.places.crend(); ++place) {
        if (!place->isNull())
            result.prepend(*place);
        else
            result.prepend(next > 0 ? value.at(--next) : parsed.blank);
    }
    return value.left(next) + result;
}

QString applyNumberPattern(const QString& pattern, const QString& value)
{
    // At most 18 digits always fit in qlonglong, so toLongLong cannot overflow.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d{1,18}$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!wholeNumber.match(trimmed).hasMatch())
        return value;
    const qlonglong number = trimmed.toLongLong();
    // Zero has no digits, so only '0' places print for it.
    QString digits = number == 0 ? QString() : QString::number(qAbs(number));
    const qsizetype firstPlace = pattern.indexOf(QRegularExpression(QStringLiteral("[#0]")));
    QString result;
    // Walks the pattern from the right; e.g. "#-##" with "12345" puts 5 and 4 in the last places,
    // and the leftmost place takes "123", giving "123-45".
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('#') && c != QLatin1Char('0')) {
            result.prepend(c);
            continue;
        }
        if (i == firstPlace) {
            result.prepend(digits.isEmpty() && c == QLatin1Char('0') ? QStringLiteral("0") : digits);
            digits.clear();
        } else if (!digits.isEmpty()) {
            result.prepend(digits.back());
            digits.chop(1);
        } else if (c == QLatin1Char('0')) {
            result.prepend(QLatin1Char('0'));
        }
    }
    // The sign goes before everything, literals included: "(##)" with "-12" gives "-(12)".
    return number < 0 ? QLatin1Char('-') + result : result;
}

bool isValidFormat(const QString& format)
{
    // An empty format means no format and counts as valid.
    return format.isEmpty() || format.startsWith(maskPrefix) || format.startsWith(numberPrefix);
}

QString applyFormat(const QString& format, const QVariant& value)
{
    // Masks and number patterns both work on the default text, so a masked date is laid out from
    // its dd/MM/yyyy text.
    const QString text = value.isNull() ? QString() : defaultDisplayText(value);
    if (format.startsWith(maskPrefix))
        return text.isEmpty() ? QString() : applyEditMask(format.mid(maskPrefix.size()), text);
    if (format.startsWith(numberPrefix))
        return applyNumberPattern(format.mid(numberPrefix.size()), text);
    // An empty format, or one with an unknown prefix, falls back to the default text.
    return defaultDisplayText(value);
}

} // namespace ludora::report
