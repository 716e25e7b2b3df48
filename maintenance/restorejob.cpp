#include "maintenance/restorejob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace maint {

namespace {

const QString kLeftAsTheyWere = QStringLiteral(" The current data were left as they were.");

} // namespace

const QString RestoreJob::kSafetyCopyName = QStringLiteral("ludora-before-restore.fdb");

RestoreOutcome RestoreJob::run(const QString& chosen)
{
    // An absolute path: the tool can never take it for one of its switches.
    const QString backup = QFileInfo(chosen).absoluteFilePath();
    if (!QFileInfo(backup).isFile())
        throw ds::Error(QStringLiteral("The file %1 does not exist.").arg(backup) + kLeftAsTheyWere);

    QString scratch;
    const GbakResult result = restoreToScratch(QStringLiteral("Reading the backup"), backup, scratch);
    if (result.end == GbakResult::End::Cancelled)
        throwCancelled(QStringLiteral("Restore cancelled.") + kLeftAsTheyWere);
    if (!result.succeeded())
        throw ds::Error(QStringLiteral("This file is not a backup that can be restored.") + kLeftAsTheyWere,
                        result.message());

    Tdm::RowCounts counts;
    try {
        counts = m_dm.CountRowsOf(scratch);
    } catch (const std::exception& e) {
        dropScratch(scratch);
        throw ds::Error(QStringLiteral("This file is not a backup that can be restored.") + kLeftAsTheyWere,
                        QString::fromUtf8(e.what()));
    }
    QStringList missing;
    for (const QString& table : Tdm::kTables)
        if (!counts.contains(table))
            missing << table;
    if (!missing.isEmpty()) {
        dropScratch(scratch);
        throw ds::Error(QStringLiteral("This file is the backup of another database, not of Ludora's data.") +
                            kLeftAsTheyWere,
                        QStringLiteral("Tables missing: %1").arg(missing.join(QStringLiteral(", "))));
    }
    try {
        return replaceData(scratch, counts);
    } catch (...) {
        dropScratch(scratch); // still there when it was not moved into place
        throw;
    }
}

RestoreOutcome RestoreJob::replaceData(const QString& scratch, Tdm::RowCounts counts)
{
    const QString live = m_dm.databaseFile();
    const QFileInfo liveInfo(live);
    const QString aside = liveInfo.absoluteDir().absoluteFilePath(
        QStringLiteral(".ludora-aside-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));

    // Nobody else may be working on the data: what they wrote would go to the file set aside. Asked
    // before letting go of the data, and again after, for whoever came in between.
    const auto othersAttached = [this] {
        try {
            return m_dm.OtherAttachments();
        } catch (const std::exception&) {
            return 0; // data the server cannot open: nobody is working on them
        }
    };
    const auto refuseWhileOthersAttached = [&](int others) {
        throw ds::Error(QStringLiteral("The data are open elsewhere (Ludora on another workstation, or "
                                       "another program). Close them there and restore again.") +
                            kLeftAsTheyWere,
                        QStringLiteral("%1 other connection(s) to %2").arg(others).arg(live));
    };
    if (const int others = othersAttached())
        refuseWhileOthersAttached(others);
    m_dm.Disconnect();
    if (const int others = othersAttached()) {
        reconnectQuietly();
        refuseWhileOthersAttached(others);
    }

    const bool hadData = liveInfo.exists();
    try {
        if (hadData)
            replaceFile(live, aside);
    } catch (const ds::Error& e) {
        reconnectQuietly();
        throw ds::Error(QStringLiteral("The current data could not be set aside.") + kLeftAsTheyWere,
                        e.detail());
    }
    // Puts the data that were set aside back under their name; says where they are if even that fails.
    const auto putBack = [&](QString& detail) {
        if (!hadData)
            return;
        try {
            replaceFile(aside, live);
        } catch (const ds::Error& e) {
            detail += QStringLiteral("\nThe previous data are in %1 (%2).").arg(aside, e.detail());
        }
    };
    try {
        replaceFile(scratch, live);
    } catch (const ds::Error& e) {
        QString detail = e.detail();
        putBack(detail);
        reconnectQuietly();
        throw ds::Error(QStringLiteral("The restored data could not be put in place.") + kLeftAsTheyWere,
                        detail);
    }
    try {
        m_dm.Reconnect();
    } catch (const std::exception& e) {
        // The restored data do not open: put the previous data back.
        QString detail = QString::fromUtf8(e.what());
        m_dm.Disconnect();
        QFile::remove(live);
        putBack(detail);
        reconnectQuietly();
        throw ds::Error(QStringLiteral("The restored data could not be opened; the previous data were put "
                                       "back."),
                        detail);
    }

    RestoreOutcome outcome;
    outcome.counts = std::move(counts);
    if (hadData) {
        outcome.safetyCopy = liveInfo.absoluteDir().absoluteFilePath(kSafetyCopyName);
        try {
            replaceFile(aside, outcome.safetyCopy);
        } catch (const ds::Error&) {
            outcome.safetyCopy = aside;
        }
    }
    return outcome;
}

void RestoreJob::reconnectQuietly()
{
    try {
        m_dm.Reconnect();
    } catch (const std::exception&) {
        // The error the caller throws says what happened; the window shows the data as disconnected.
    }
}

} // namespace maint
