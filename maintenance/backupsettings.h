#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace maint {

// What the program remembers about backups, in the program's settings (QSettings "Ludora"/"Ludora";
// tests move them aside with QStandardPaths' test mode): when the last verified backup was made and the
// data's fingerprint then, the last backup that could not be made and why, the day the start-up's
// offer was last declined, after how many days without a backup the start-up offers to make one (0:
// never offer), the practice's backup folder and whether a backup is made there when the last person
// closes the program.
class BackupSettings
{
public:
    static constexpr int kDefaultOfferAfterDays = 7;

    QDate lastVerified() const { return lastVerifiedAt().date(); }
    QDateTime lastVerifiedAt() const;
    // `fingerprint`: the data as the backup holds them (Tdm::DataState), taken before it was written.
    // A verified backup ends the record of a failed one.
    void setLastVerified(const QDateTime& at, const QString& fingerprint = QString());
    void setLastVerified(const QDate& day, const QString& fingerprint = QString())
    {
        setLastVerified(QDateTime(day, QTime(0, 0)), fingerprint);
    }
    QString fingerprintAtLastVerified() const;
    QDate declinedOn() const;
    void setDeclinedOn(const QDate& day);
    int offerAfterDays() const;
    void setOfferAfterDays(int days);

    // A backup made by itself (at the close, or by the timer) that failed, with the reason.
    struct Failure
    {
        QDateTime at;
        QString reason;
        bool told = false; // the start-up has told it
    };
    Failure lastFailure() const;
    void setLastFailure(const QDateTime& at, const QString& reason);
    void setFailureTold();

    // The folder the backups made by themselves go into: the setting, else "backups" in the user's data
    // folder.
    QString backupFolder() const;
    bool backupFolderIsDefault() const;
    void setBackupFolder(const QString& folder);
    static QString defaultBackupFolder();
    bool backupAtClose() const;
    void setBackupAtClose(bool on);

    // Whether the start-up should offer a backup on `today`, the data having `patients` patients and
    // the fingerprint `fingerprint`: only when there is something to lose (patients, and changes since
    // the last verified backup) and that backup is older than the days allowed, or there is none; never
    // with the offer switched off, nor again on a day it was declined.
    bool backupDue(const QDate& today, qint64 patients, const QString& fingerprint) const;
    // Whether the data changed since the last verified backup (or there is none).
    bool changedSinceLastVerified(const QString& fingerprint) const;
    // "Last verified backup: dd/mm/yyyy", or that there is none.
    QString statusText() const;
    // How old the last verified backup is on `now`, in the user's words ("made 3 days ago, on
    // 07/03/2026 18:30"), or that there is none.
    QString lastVerifiedWords(const QDateTime& now) const;
};

} // namespace maint
