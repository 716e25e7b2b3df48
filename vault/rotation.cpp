/*
 * Names backups after the time they were made, reads that time back from a name, and picks the
 * backups a rotation removes.
 */
#include "vault/rotation.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vault {

namespace {

const QString kNameFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

struct Dated
{
    QString name;
    QDateTime made;
};

} // namespace

QString rotatedName(const QDateTime& made)
{
    return QStringLiteral("ludora-%1.bak").arg(made.toString(kNameFormat));
}

std::optional<QDateTime> madeFromName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^ludora-(\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.bak$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks only the digits; fromString rejects impossible values such as a month 13,
    // so such a name is left alone.
    const QDateTime made = QDateTime::fromString(match.captured(1), kNameFormat);
    if (!made.isValid())
        return std::nullopt;
    return made;
}

QStringList backupsToRemove(const QStringList& fileNames, const QString& justMade, RotationPolicy policy)
{
    QList<Dated> backups;
    for (const QString& name : fileNames)
        if (const std::optional<QDateTime> made = madeFromName(name))
            backups.append({name, *made});
    if (!std::any_of(backups.cbegin(), backups.cend(), [&](const Dated& d) { return d.name == justMade; }))
        return {};
    // Newest first, ties broken by name, so the first backup seen for a day or week is the newest
    // one of it.
    std::sort(backups.begin(), backups.end(), [](const Dated& a, const Dated& b) {
        return a.made != b.made ? a.made > b.made : a.name > b.name;
    });

    QSet<QString> kept{justMade, backups.first().name};
    QSet<QDate> days;
    QSet<QPair<int, int>> weeks;
    // Day and week rules count separately: a backup kept as the newest of its week may also be the
    // newest of its day, and then counts once toward each limit.
    for (const Dated& backup : backups) {
        const QDate day = backup.made.date();
        if (!days.contains(day) && days.size() < policy.daily) {
            days.insert(day);
            kept.insert(backup.name);
        }
        int weekYear = 0;
        // ISO week with its own year, so a week across a year's turn counts once.
        const int week = day.weekNumber(&weekYear);
        if (!weeks.contains({weekYear, week}) && weeks.size() < policy.weekly) {
            weeks.insert({weekYear, week});
            kept.insert(backup.name);
        }
    }
    QStringList removed;
    for (const Dated& backup : backups)
        if (!kept.contains(backup.name))
            removed.append(backup.name);
    return removed;
}

} // namespace vault
