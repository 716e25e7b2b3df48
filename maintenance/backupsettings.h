#pragma once

#include <QDate>
#include <QString>

namespace maint {

// What the program remembers about backups, in the program's settings (QSettings "Ludora"/"Ludora";
// tests move them aside with QStandardPaths' test mode): the day of the last verified backup and after
// how many days without one the start-up offers to make one (0: never offer).
class BackupSettings
{
public:
    static constexpr int kDefaultOfferAfterDays = 7;

    QDate lastVerified() const;
    void setLastVerified(const QDate& day);
    int offerAfterDays() const;
    void setOfferAfterDays(int days);

    // Whether the start-up should offer a backup on `today`.
    bool backupDue(const QDate& today) const;
    // "Last verified backup: dd/mm/yyyy", or that there is none.
    QString statusText() const;
};

} // namespace maint
