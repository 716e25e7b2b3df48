/*
 * Keeps the backup record in the program's persistent settings, one key under "backup/" per value;
 * each call opens its own settings object, so the class holds no state. The last-verified time and
 * the fingerprint taken with it tell later calls whether the data changed. A new verified backup
 * erases the failure record, and a new failure resets its "told" flag. backupDue joins the offer
 * interval, the patient count, the day the offer was declined, the fingerprint and the backup's
 * age into one answer.
 */
#include "maintenance/backupsettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace maint {

namespace {

const QString kLastVerified = QStringLiteral("backup/lastVerified");
const QString kOfferAfterDays = QStringLiteral("backup/offerAfterDays");
const QString kFingerprint = QStringLiteral("backup/fingerprint");
const QString kDeclinedOn = QStringLiteral("backup/offerDeclined");
const QString kFailedAt = QStringLiteral("backup/failedAt");
const QString kFailure = QStringLiteral("backup/failure");
const QString kFailureTold = QStringLiteral("backup/failureTold");
const QString kFolder = QStringLiteral("backup/folder");
const QString kAtClose = QStringLiteral("backup/atClose");

QSettings settings()
{
    return QSettings(QStringLiteral("Ludora"), QStringLiteral("Ludora"));
}

} // namespace

QDateTime BackupSettings::lastVerifiedAt() const
{
    // A day alone, as earlier versions kept it, counts from its start.
    const QString text = settings().value(kLastVerified).toString();
    // A stored value holding only a day, with no time, fails the full parse and is read as
    // midnight of that day.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    if (at.isValid())
        return at;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

void BackupSettings::setLastVerified(const QDateTime& at, const QString& fingerprint)
{
    QSettings s = settings();
    s.setValue(kLastVerified, at.toString(Qt::ISODate));
    // An empty fingerprint removes the stored one, so changedSinceLastVerified and backupDue then
    // treat the data as changed.
    if (fingerprint.isEmpty())
        s.remove(kFingerprint);
    else
        s.setValue(kFingerprint, fingerprint);
    s.remove(kFailedAt);
    s.remove(kFailure);
    s.remove(kFailureTold);
}

BackupSettings::Failure BackupSettings::lastFailure() const
{
    QSettings s = settings();
    return {QDateTime::fromString(s.value(kFailedAt).toString(), Qt::ISODate), s.value(kFailure).toString(),
            s.value(kFailureTold, false).toBool()};
}

void BackupSettings::setLastFailure(const QDateTime& at, const QString& reason)
{
    QSettings s = settings();
    s.setValue(kFailedAt, at.toString(Qt::ISODate));
    s.setValue(kFailure, reason);
    // The flag is reset so the next start-up tells this new failure even if an earlier one was
    // already told.
    s.setValue(kFailureTold, false);
}

void BackupSettings::setFailureTold()
{
    settings().setValue(kFailureTold, true);
}

QString BackupSettings::defaultBackupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
}

QString BackupSettings::backupFolder() const
{
    const QString folder = settings().value(kFolder).toString();
    return folder.isEmpty() ? defaultBackupFolder() : folder;
}

bool BackupSettings::backupFolderIsDefault() const
{
    return settings().value(kFolder).toString().isEmpty();
}

void BackupSettings::setBackupFolder(const QString& folder)
{
    // The default folder is stored as no value, which keeps backupFolderIsDefault true.
    if (folder.isEmpty() || folder == defaultBackupFolder())
        settings().remove(kFolder);
    else
        settings().setValue(kFolder, folder);
}

bool BackupSettings::backupAtClose() const
{
    // When the setting has never been stored, backups at close are on.
    return settings().value(kAtClose, true).toBool();
}

void BackupSettings::setBackupAtClose(bool on)
{
    settings().setValue(kAtClose, on);
}

bool BackupSettings::changedSinceLastVerified(const QString& fingerprint) const
{
    const QString before = fingerprintAtLastVerified();
    return !lastVerifiedAt().isValid() || before.isEmpty() || before != fingerprint;
}

QString BackupSettings::lastVerifiedWords(const QDateTime& now) const
{
    const QDateTime last = lastVerifiedAt();
    if (!last.isValid())
        return QStringLiteral("No verified backup has been made yet.");
    // Whole calendar days are compared, not hours: a backup at 23:50 read at 00:10 the next day is
    // "yesterday". A backup dated after `now` gives zero or fewer days and reads "today".
    const qint64 days = last.date().daysTo(now.date());
    const QString age = days <= 0   ? QStringLiteral("today")
                        : days == 1 ? QStringLiteral("yesterday")
                                    : QStringLiteral("%1 days ago").arg(days);
    return QStringLiteral("The last verified backup was made %1, on %2.")
        .arg(age, last.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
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
    // A stored value that is not a number, or is negative, falls back to 7 days; a stored 0 is
    // kept and switches the offer off.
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
    // An empty stored fingerprint means the earlier state is unknown, so the data are not taken as
    // unchanged.
    if (!before.isEmpty() && before == fingerprint)
        return false;
    // The comparison is strict: with 7 days allowed, a backup 7 days old is not yet due, and one 8
    // days old is.
    return last.daysTo(today) > days;
}

QString BackupSettings::statusText() const
{
    const QDate last = lastVerified();
    return QStringLiteral("Last verified backup: %1")
        .arg(last.isValid() ? last.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("none"));
}

} // namespace maint
