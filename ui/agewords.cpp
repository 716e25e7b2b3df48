/*
 * Turns the age that ds::ageBetween finds between two dates into English words, adding months only
 * when there are any.
 */
#include "ui/agewords.h"

#include "lib/dataset/datevalue.h"

QString AgeInWords(const QDate& earlier, const QDate& later)
{
    const std::optional<ds::Age> age = ds::ageBetween(earlier, later);
    // With no age the text is empty.
    if (!age)
        return {};
    QString text = age->years == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(age->years);
    if (age->months == 1)
        text += QStringLiteral(" and 1 month");
    else if (age->months > 1)
        text += QStringLiteral(" and %1 months").arg(age->months);
    return text;
}
