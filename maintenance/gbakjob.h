#pragma once

#include "data/dmodule.h"
#include "lib/dataset/error.h"
#include "maintenance/gbak.h"
#include "vault/backupkey.h"

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

namespace vault {
class BackupReader;
class BackupWriter;
} // namespace vault

namespace maint {

// Rows of every table, with the two figures the user is shown.
struct CountedRows
{
    Tdm::RowCounts counts;

    qint64 patients() const { return counts.value(QStringLiteral("PACIENTE")); }
    qint64 sessions() const { return counts.value(QStringLiteral("CONSULTA")); }
};

// The user stopped the job; nothing was changed. The message says so.
class Cancelled : public ds::Error
{
public:
    using ds::Error::Error;
};

// What backup and restore share: running the tool with the module's login and reporting its progress
// table by table, scratch databases beside the data (where the server can write), and cancelling.
class GbakJob : public QObject
{
    Q_OBJECT

public:
    GbakJob(Tdm& dm, QString gbak, QObject* parent = nullptr);

    // Stops the tool that runs now; the job then ends with Cancelled. Ignored where stopping would leave
    // things half done.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    // A new stage begins; `steps` tables are expected.
    void stage(const QString& text, int steps);
    // `done` tables of the stage are through; `detail` is the tool's line.
    void step(int done, const QString& detail);
    // The tool runs (for tests that look at the process).
    void toolStarted(qint64 pid);
    // Whether Cancel can stop the job now.
    void cancelAllowed(bool allowed);

protected:
    // Runs the tool as one stage. Counts a step at each line that starts with `stepPrefix`. Throws what
    // a stream threw.
    GbakResult runStage(const QString& text, const QStringList& arguments, const QString& stepPrefix,
                        const GbakStreams& streams = {});
    // A restore of `backup` into a new scratch database beside the data; empty path when it failed.
    // Throws what reading the backup threw, the scratch database dropped first.
    GbakResult restoreToScratch(const QString& text, vault::BackupReader& backup, QString& scratch);
    // A backup of the data onto the tool's output, encrypted into `file` as it comes; `received`: the
    // bytes the tool gave. Throws ds::Error when the file cannot take them.
    GbakResult backUpInto(const QString& text, vault::BackupWriter& file, qint64& received);
    // The tool's input read from a backup file, or its output written into one.
    static GbakStreams from(vault::BackupReader& backup);
    static GbakStreams into(vault::BackupWriter& file, qint64& received);
    // Removes a scratch database (or what a failed restore left of it).
    void dropScratch(const QString& scratch);
    QString scratchName() const;
    // The server path of the data, and the login's user name, for the tool's command line.
    QString liveDatabase() const { return m_dm.OnServer(m_dm.databaseFile()); }
    QString user() const { return m_dm.AdministratorLogin().user; }
    void allowCancel(bool allowed);
    [[noreturn]] void throwCancelled(const QString& message);

    Tdm& m_dm;
    QString m_gbak;
    QPointer<GbakRun> m_run;
    bool m_cancelled = false;
    bool m_cancelAllowed = true;
};

// Moves a file over another in one step (the target, if any, is replaced). Throws with the system's
// text on failure.
void replaceFile(const QString& from, const QString& to);

} // namespace maint
