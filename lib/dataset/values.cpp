/*
 * Holds the value rules the dataset layer shares. It maps server column types to field types,
 * decides what counts as empty, converts values to a field type, compares values as keys and
 * orders rows. Emptiness has one definition, null or empty text, which coerce, compareValues and
 * sortOrder all use. compareValues and sortOrder use the one locale collator for texts, and
 * sortOrder precomputes a comparable key per cell so sorting does not convert or collate
 * repeatedly.
 */
#include "lib/dataset/values.h"

#include "lib/dataset/error.h"
#include "lib/dataset/formats.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <optional>

namespace ds {

// Text ends the switch and is returned after it.
FieldType fieldTypeOf(fb::ColumnType type)
{
    switch (type) {
    case fb::ColumnType::Integer:
        return FieldType::Integer;
    case fb::ColumnType::Float:
        return FieldType::Float;
    case fb::ColumnType::Date:
        return FieldType::Date;
    case fb::ColumnType::Time:
        return FieldType::Time;
    case fb::ColumnType::Timestamp:
        return FieldType::DateTime;
    case fb::ColumnType::Memo:
        return FieldType::Memo;
    case fb::ColumnType::Binary:
        return FieldType::Binary;
    case fb::ColumnType::Boolean:
        return FieldType::Boolean;
    case fb::ColumnType::Text:
        break;
    }
    return FieldType::Text;
}

bool isEmptyValue(const QVariant& v)
{
    if (v.isNull())
        return true;
    // Only null and empty text are empty; zero, false and an empty byte array are values.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    return false;
}

QVariant coerce(FieldType type, const QVariant& value)
{
    // Empty input gives no value for every type, so blank text never fails conversion.
    if (isEmptyValue(value))
        return {};
    bool ok = true;
    switch (type) {
    case FieldType::Integer: {
        if (value.typeId() == QMetaType::QString) {
            // Text is trimmed and read whole: "12 " gives 12, while "1.5" or "abc" throws with the
            // text quoted.
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            if (!ok)
                throw Error(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
            return QVariant::fromValue<qint64>(n);
        }
        return QVariant::fromValue<qint64>(value.toLongLong());
    }
    case FieldType::Float:
        return value.toDouble();
    case FieldType::Date: {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.typeId() == QMetaType::QString) {
            // Text must match the short date format exactly, so "5/3" fails with dd/MM/yyyy.
            const QDate d = QDate::fromString(value.toString(), formats().shortDate);
            if (!d.isValid())
                throw Error(QStringLiteral("'%1' is not a valid date").arg(value.toString()));
            return d;
        }
        return value.toDate();
    }
    case FieldType::Time: {
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (value.typeId() == QMetaType::QString) {
            QTime t = QTime::fromString(value.toString(), formats().longTime);
            // When the long time format fails, H:mm is tried, so "9:30" is accepted as 09:30:00.
            if (!t.isValid())
                t = QTime::fromString(value.toString(), QStringLiteral("H:mm"));
            if (!t.isValid())
                throw Error(QStringLiteral("'%1' is not a valid time").arg(value.toString()));
            return t;
        }
        return value.toTime();
    }
    case FieldType::DateTime:
        return value.toDateTime();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Binary:
        return value.toByteArray();
    case FieldType::Text:
    case FieldType::Memo:
        return value.toString();
    }
    return value;
}

namespace {

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Null equals only null.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Two numbers compare as doubles if either is a double (2 equals 2.0), otherwise as 64-bit
    // integers.
    if (isNumber(a) && isNumber(b))
        return a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double
                   ? a.toDouble() == b.toDouble()
                   : a.toLongLong() == b.toLongLong();
    // A number against another type reads the other as integer text: 5 equals "5", but not "5.0",
    // whose reading fails.
    if (isNumber(a) || isNumber(b)) {
        bool ok = false;
        const qint64 n = (isNumber(a) ? b : a).toString().toLongLong(&ok);
        return ok && n == (isNumber(a) ? a : b).toLongLong();
    }
    // Dates and times compare as variants; everything else, including two numeric strings,
    // compares by text.
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QTime)
        return a == b;
    return a.toString() == b.toString();
}

const QCollator& collator()
{
    static const QCollator c = [] {
        QLocale locale = QLocale::system();
        // The C locale means no user locale was set; Portuguese of Brazil is used instead.
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
        QCollator made(locale);
        made.setCaseSensitivity(Qt::CaseSensitive);
        return made;
    }();
    return c;
}

int compareValues(FieldType type, const QVariant& a, const QVariant& b)
{
    const bool ea = isEmptyValue(a);
    const bool eb = isEmptyValue(b);
    // Empty values sort before all others, and two empty values are equal.
    if (ea || eb)
        return ea == eb ? 0 : (ea ? -1 : 1);
    // Uses only operator<, so it works for QDate, QTime and QDateTime as well as numbers, and
    // gives -1, 0 or 1.
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case FieldType::Integer:
        return order(a.toLongLong(), b.toLongLong());
    case FieldType::Float:
        return order(a.toDouble(), b.toDouble());
    case FieldType::Date:
        return order(a.toDate(), b.toDate());
    case FieldType::Time:
        return order(a.toTime(), b.toTime());
    case FieldType::DateTime:
        return order(a.toDateTime(), b.toDateTime());
    case FieldType::Boolean:
        return order(a.toBool(), b.toBool());
    default:
        return collator().compare(a.toString(), b.toString());
    }
}

std::vector<int> sortOrder(int rowCount, const QVector<FieldType>& types,
                           const std::function<const QVariant&(int row, int key)>& valueAt)
{
    // Every key of every row is made once: texts become collation keys (far cheaper to compare than
    // collating every pair), dates, times and numbers plain numbers.
    const size_t n = size_t(rowCount);
    const size_t width = size_t(types.size());
    // Parallel arrays in row-major order: cell (row r, key k) is at r*width+k, so with two keys
    // row 3's second key is at index 7.
    std::vector<std::optional<QCollatorSortKey>> texts(n * width);
    std::vector<qint64> numbers(n * width, 0);
    std::vector<double> reals(n * width, 0);
    std::vector<bool> empty(n * width, false);
    for (size_t r = 0; r < n; ++r) {
        for (size_t k = 0; k < width; ++k) {
            const QVariant& v = valueAt(int(r), int(k));
            const size_t at = r * width + k;
            if (isEmptyValue(v)) {
                empty[at] = true;
                continue;
            }
            switch (types[qsizetype(k)]) {
            case FieldType::Integer:
                numbers[at] = v.toLongLong();
                break;
            case FieldType::Boolean:
                numbers[at] = v.toBool() ? 1 : 0;
                break;
            case FieldType::Date:
                // Dates, times and date-times become whole numbers (Julian day, ms since midnight,
                // ms since epoch), so they compare like integers.
                numbers[at] = v.toDate().toJulianDay();
                break;
            case FieldType::Time:
                numbers[at] = v.toTime().msecsSinceStartOfDay();
                break;
            case FieldType::DateTime:
                numbers[at] = v.toDateTime().toMSecsSinceEpoch();
                break;
            case FieldType::Float:
                reals[at] = v.toDouble();
                break;
            default:
                // Text, Memo and Binary fall here and are collated by their text.
                texts[at] = collator().sortKey(v.toString());
                break;
            }
        }
    }
    auto compare = [&](int x, int y) {
        for (size_t k = 0; k < width; ++k) {
            const size_t a = size_t(x) * width + k;
            const size_t b = size_t(y) * width + k;
            // Per key, an empty cell sorts first; when both are empty the next key decides.
            if (empty[a] || empty[b]) {
                if (empty[a] != empty[b])
                    return empty[a] ? -1 : 1;
                continue;
            }
            int c = 0;
            // A collation key exists only for non-empty cells of a text-like key, and b was
            // checked non-empty above, so both keys exist.
            if (texts[a])
                c = texts[a]->compare(*texts[b]);
            else if (types[qsizetype(k)] == FieldType::Float)
                c = reals[a] < reals[b] ? -1 : (reals[b] < reals[a] ? 1 : 0);
            else
                c = numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
            if (c != 0)
                return c;
        }
        return 0;
    };

    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Rows often come in order already (the server sorted them): then there is nothing to do.
    bool sorted = true;
    // One linear pass of n-1 comparisons detects rows already in order and skips the sort.
    for (size_t i = 1; i < n && sorted; ++i)
        sorted = compare(int(i - 1), int(i)) <= 0;
    if (!sorted)
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return compare(x, y) < 0; });
    return order;
}

} // namespace ds
