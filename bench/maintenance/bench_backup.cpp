// Backup of the 10,000-patient demo database: the program's backup (gbak writing a file beside the
// chosen one, moved over it once gbak ended well) against a bare `gbak -b` of the same database, run by
// turns in the same process so both see the same machine. Goal: at most 1.05 times the bare run without
// the check. The check (a test restore of the new backup into a scratch database and a row count of
// every table on both sides) is timed on its own.
//   bench_backup [rounds]     (login from ISC_USER / ISC_PASSWORD)
#include "data/dmodule.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbak.h"
#include "tests/support/tempdatabase.h"
#include "tools/demodata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double timeMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 7;
    try {
        TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
        {
            fb::Connection c;
            c.attach(db.connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            fillDemoData(c, options);
        }
        Tdm dm(db.folder());
        dm.qryPaciente.open();
        const QString gbak = maint::findGbak(QString());
        QTemporaryDir files;
        const QString bare = files.filePath(QStringLiteral("bare.bak"));
        const QString ours = files.filePath(QStringLiteral("ours.bak"));
        const fb::Login login = TempDatabase::login();

        QList<double> bareMs, oursMs, checkedMs;
        out << "load average before: " << loadAverage() << '\n';
        for (int round = 0; round < rounds; ++round) {
            bareMs << timeMs([&] {
                QFile::remove(bare);
                maint::GbakRun run(gbak);
                // As a person would type it: no verbose output, the password on the input as well.
                QStringList args = maint::backupArguments(login.user, db.connectString(), bare);
                args.removeAll(QStringLiteral("-v"));
                if (!run.run(args, login).succeeded())
                    throw std::runtime_error("bare gbak failed");
            });
            oursMs << timeMs([&] { maint::BackupJob(dm, gbak).run(ours, false); });
            checkedMs << timeMs([&] {
                if (!maint::BackupJob(dm, gbak).run(ours, true).verified)
                    throw std::runtime_error("the backup did not verify");
            });
        }
        const double b = median(bareMs), o = median(oursMs), c = median(checkedMs);
        out << "backup file: " << QFile(ours).size() / 1024 << " KiB, " << rounds << " rounds, medians\n";
        out << QStringLiteral("bare gbak -b:          %1 ms\n").arg(b, 0, 'f', 0);
        out << QStringLiteral("backup (no check):     %1 ms  = %2 x bare (goal <= 1.05)\n")
                   .arg(o, 0, 'f', 0)
                   .arg(o / b, 0, 'f', 3);
        out << QStringLiteral("backup with its check: %1 ms  = %2 x bare; the check alone %3 x bare\n")
                   .arg(c, 0, 'f', 0)
                   .arg(c / b, 0, 'f', 3)
                   .arg((c - o) / b, 0, 'f', 3);
        out << "load average after: " << loadAverage() << '\n';
    } catch (const std::exception& e) {
        QTextStream(stderr) << "bench_backup: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
