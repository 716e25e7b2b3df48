#include "maintenance/backupsettings.h"

#include <QSettings>

namespace maint {

namespace {

const QString kLastVerified = QStringLiteral("backup/lastVerified");
const QString kOfferAfterDays = QStringLiteral("backup/offerAfterDays");

QSettings settings()
{
    return QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora"));
}

} // namespace

QDate BackupSettings::lastVerified() const
{
    return QDate::fromString(settings().value(kLastVerified).toString(), Qt::ISODate);
}

void BackupSettings::setLastVerified(const QDate& day)
{
    settings().setValue(kLastVerified, day.toString(Qt::ISODate));
}

int BackupSettings::offerAfterDays() const
{
    bool ok = false;
    const int days = settings().value(kOfferAfterDays, kDefaultOfferAfterDays).toInt(&ok);
    return ok && days >= 0 ? days : kDefaultOfferAfterDays;
}

void BackupSettings::setOfferAfterDays(int days)
{
    settings().setValue(kOfferAfterDays, days);
}

bool BackupSettings::backupDue(const QDate& today) const
{
    const int days = offerAfterDays();
    if (days == 0)
        return false;
    const QDate last = lastVerified();
    return !last.isValid() || last.daysTo(today) > days;
}

QString BackupSettings::statusText() const
{
    const QDate last = lastVerified();
    return QStringLiteral("Last verified backup: %1")
        .arg(last.isValid() ? last.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("none"));
}

} // namespace maint
