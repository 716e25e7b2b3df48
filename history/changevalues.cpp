/*
 * Turns column values into the text the history triggers write and back, and program values into
 * that text and back. The length before each value counts characters, so a value may hold spaces,
 * colons and newlines.
 */
#include "history/changevalues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace history {

Values decodeValues(const QString& s)
{
    Values values;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype space = s.indexOf(u' ', i);
        if (space < 0)
            break;
        Value v{s.mid(i, space - i), std::nullopt};
        // A null, "NAME -\n": the next value starts three characters past the space.
        if (s.mid(space + 1, 2) == u"-\n") {
            i = space + 3;
        } else {
            const qsizetype colon = s.indexOf(u':', space + 1);
            bool ok = false;
            // For "NOME 3:Ana\n" the space is at 4 and the colon at 6, so length 3 gives "Ana" and
            // the next value starts at 11.
            const qsizetype length = colon < 0 ? 0 : s.mid(space + 1, colon - space - 1).toLongLong(&ok);
            if (!ok || length < 0 || colon + 1 + length > s.size())
                break; // not written by the triggers: what was read so far stands
            v.text = s.mid(colon + 1, length);
            i = colon + 1 + length + 1; // past the line's end
        }
        values.append(v);
    }
    return values;
}

QString encodeValues(const Values& values)
{
    QString s;
    for (const Value& v : values) {
        s += v.column + u' ';
        // The length counts UTF-16 units, the same measure mid() uses when decoding.
        s += v.text ? QString::number(v.text->size()) + u':' + *v.text : QStringLiteral("-");
        s += u'\n';
    }
    return s;
}

const Value* findValue(const Values& values, const QString& column)
{
    for (const Value& v : values)
        if (v.column == column)
            return &v;
    return nullptr;
}

std::optional<QString> valueText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        // Qt gives milliseconds; the added zero makes the four-digit fraction, 09:05:03.120
        // becoming 09:05:03.1200.
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")) + u'0';
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'0';
    default:
        return value.toString();
    }
}

namespace {

// "hh:mm:ss.ffff", the fraction in ten-thousandths of a second.
QTime timeOf(const QString& text)
{
    const QTime whole = QTime::fromString(text.left(8), QStringLiteral("HH:mm:ss"));
    // Only three fraction digits are read, so ".1234" gives 123 ms and the fourth digit is
    // dropped; ".5" is padded to 500 ms.
    const int fraction = text.size() > 9 ? text.mid(9, 3).leftJustified(3, u'0').toInt() : 0;
    return whole.isValid() ? whole.addMSecs(fraction) : QTime();
}

} // namespace

QVariant typedValue(const std::optional<QString>& text, ColumnKind kind)
{
    if (!text)
        return {};
    switch (kind) {
    case ColumnKind::Integer:
        // Text that is not a number gives 0.
        return text->toLongLong();
    case ColumnKind::Date:
        return QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    case ColumnKind::Time:
        return timeOf(*text);
    case ColumnKind::Timestamp:
        // The time starts at 11, past the space after the date; an unreadable part gives an
        // invalid date or time.
        return QDateTime(QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd")), timeOf(text->mid(11)));
    default:
        return *text;
    }
}

} // namespace history
