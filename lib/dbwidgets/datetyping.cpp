/*
 * Reads the text of a date box masked with kMask: a blank mask is Blank, a two-digit year is
 * widened to four digits by the century window, and the rest goes to the dataset's date reader
 * with today's year. Today comes from a replaceable function that setToday swaps.
 */
#include "lib/dbwidgets/datetyping.h"

#include "lib/dataset/datevalue.h"
#include "lib/dataset/error.h"

#include <utility>

namespace dbw::datetyping {

const QString kMask = QStringLiteral("!99/99/9999;0; ");

namespace {

Today& todayFunction()
{
    // Built on first use; setToday replaces what it holds.
    static Today today = [] { return QDate::currentDate(); };
    return today;
}

} // namespace

Today setToday(Today today)
{
    return std::exchange(todayFunction(), std::move(today));
}

Reading read(const QString& shown, QDate& date, int centuryWindow)
{
    static const EditMask mask(kMask);
    QString text = shown;
    if (mask.isBlank(text))
        return Reading::Blank;
    // Blanks from unfilled places are dropped, so eight characters mean a two-digit year.
    while (text.endsWith(u' '))
        text.chop(1);
    // dd/mm/yy: the century window decides the century.
    if (text.size() == 8) {
        bool isNumber = false;
        const int yy = text.mid(6, 2).trimmed().toInt(&isNumber);
        // With the window 30, "01/02/45" becomes 1945, while "01/02/25" and "01/02/30" become 2025
        // and 2030.
        if (isNumber)
            text = text.left(6) + QString::number(yy > centuryWindow ? 1900 + yy : 2000 + yy);
    }
    const std::optional<QDate> read = ds::readDate(text, todayFunction()().year());
    if (!read)
        return Reading::Invalid;
    date = *read;
    return Reading::Valid;
}

QString storedDateText(const QString& shown)
{
    QDate date;
    switch (read(shown, date)) {
    case Reading::Blank:
        return {};
    case Reading::Valid:
        return ds::dateText(date);
    case Reading::Invalid:
        break;
    }
    throw ds::Error(QStringLiteral("'%1' is not a valid date").arg(shown.trimmed()));
}

} // namespace dbw::datetyping
