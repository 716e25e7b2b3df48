#include "ui/agewords.h"

#include "lib/firebird/dates.h"

QString AgeInWords(const QDate& earlier, const QDate& later)
{
    // Day counts, an empty date being day zero.
    const qint32 days = fb::toDayCount(later) - fb::toDayCount(earlier);
    const qint32 years = days / 365;
    const qint32 months = (days % 365) / 30;
    QString text = years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(years);
    if (months == 1)
        text += QStringLiteral(" and 1 month");
    else if (months > 1)
        text += QStringLiteral(" and %1 months").arg(months);
    return text;
}
