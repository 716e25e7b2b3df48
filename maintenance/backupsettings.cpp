#include "maintenance/backupsettings.h"

#include <QSettings>

namespace maint {

namespace {

const QString kLastVerified = QStringLiteral("backup/lastVerified");
const QString kOfferAfterDays = QStringLiteral("backup/offerAfterDays");
const QString kFingerprint = QStringLiteral("backup/fingerprint");
const QString kDeclinedOn = QStringLiteral("backup/offerDeclined");

QSettings settings()
{
    return QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora"));
}

} // namespace

QDate BackupSettings::lastVerified() const
{
    return QDate::fromString(settings().value(kLastVerified).toString(), Qt::ISODate);
}

void BackupSettings::setLastVerified(const QDate& day, const QString& fingerprint)
{
    QSettings s = settings();
    s.setValue(kLastVerified, day.toString(Qt::ISODate));
    if (fingerprint.isEmpty())
        s.remove(kFingerprint);
    else
        s.setValue(kFingerprint, fingerprint);
}

QString BackupSettings::fingerprintAtLastVerified() const
{
    return settings().value(kFingerprint).toString();
}

QDate BackupSettings::declinedOn() const
{
    return QDate::fromString(settings().value(kDeclinedOn).toString(), Qt::ISODate);
}

void BackupSettings::setDeclinedOn(const QDate& day)
{
    settings().setValue(kDeclinedOn, day.toString(Qt::ISODate));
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

bool BackupSettings::backupDue(const QDate& today, qint64 patients, const QString& fingerprint) const
{
    const int days = offerAfterDays();
    if (days == 0 || patients == 0 || declinedOn() == today)
        return false;
    const QDate last = lastVerified();
    if (!last.isValid())
        return true;
    // Unchanged since the last verified backup: it still holds everything.
    const QString before = fingerprintAtLastVerified();
    if (!before.isEmpty() && before == fingerprint)
        return false;
    return last.daysTo(today) > days;
}

QString BackupSettings::statusText() const
{
    const QDate last = lastVerified();
    return QStringLiteral("Last verified backup: %1")
        .arg(last.isValid() ? last.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("none"));
}

} // namespace maint
