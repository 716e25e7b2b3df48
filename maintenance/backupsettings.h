#pragma once

#include <QDate>
#include <QString>

namespace maint {

// What the program remembers about backups, in the program's settings (QSettings "Ludora"/"Ludora";
// tests move them aside with QStandardPaths' test mode): the day of the last verified backup and the
// data's fingerprint when it was made, the day the start-up's offer was last declined, and after how
// many days without a backup the start-up offers to make one (0: never offer).
class BackupSettings
{
public:
    static constexpr int kDefaultOfferAfterDays = 7;

    QDate lastVerified() const;
    // `fingerprint`: the data as the backup holds them (Tdm::DataState), taken before it was written.
    void setLastVerified(const QDate& day, const QString& fingerprint = QString());
    QString fingerprintAtLastVerified() const;
    QDate declinedOn() const;
    void setDeclinedOn(const QDate& day);
    int offerAfterDays() const;
    void setOfferAfterDays(int days);

    // Whether the start-up should offer a backup on `today`, the data having `patients` patients and
    // the fingerprint `fingerprint`: only when there is something to lose (patients, and changes since
    // the last verified backup) and that backup is older than the days allowed, or there is none; never
    // with the offer switched off, nor again on a day it was declined.
    bool backupDue(const QDate& today, qint64 patients, const QString& fingerprint) const;
    // "Last verified backup: dd/mm/yyyy", or that there is none.
    QString statusText() const;
};

} // namespace maint
