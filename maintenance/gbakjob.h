#pragma once

#include "data/dmodule.h"
#include "lib/dataset/error.h"
#include "maintenance/gbak.h"

#include <QObject>
#include <QPointer>
#include <QString>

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
    // Runs the tool as one stage. Counts a step at each line that starts with `stepPrefix`.
    GbakResult runStage(const QString& text, const QStringList& arguments, const QString& stepPrefix);
    // A restore of `backup` into a new scratch database beside the data; empty path when it failed.
    GbakResult restoreToScratch(const QString& text, const QString& backup, QString& scratch);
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
