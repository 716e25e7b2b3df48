// Encrypted backup and restore of the 10,000-patient demo database against the bare tool doing the same
// work, run by turns in the same process so both see the same machine.
//   backup:  the program's backup with its check (gbak writing onto a pipe, the program encrypting into
//            the file; then the file decrypted into gbak restoring a scratch database, and the rows of
//            every table counted on both sides) against `gbak -b` into a file plus the same check
//            (`gbak -c` from that file, the same counts). Goal: at most 1.10 times.
//   restore: the program's restore (the backup proven in a scratch database, the current data kept
//            aside encrypted, then replaced from the decrypted backup) against the bare tool doing the
//            same: `gbak -c` into a scratch database and the counts, `gbak -b` of the data, `gbak -rep`.
//            Goal: at most 1.10 times.
// The backup key is derived from the passphrase once for each program run (Argon2id, libsodium's moderate
// limits); the figures are given with that derivation in every round (a timer's run) and without (a
// program already running).
//   bench_backup [rounds]     (login from ISC_USER / ISC_PASSWORD)
#include "data/dmodule.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbak.h"
#include "maintenance/restorejob.h"
#include "tests/support/tempdatabase.h"
#include "tools/demodata.h"
#include "vault/backupkey.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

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

// The bare tool, as a person would type it: no verbose output.
void gbak(const QString& tool, const fb::Login& login, QStringList arguments)
{
    arguments.removeAll(QStringLiteral("-v"));
    maint::GbakRun run(tool);
    const maint::GbakResult result = run.run(arguments, login);
    if (!result.succeeded())
        throw std::runtime_error(("bare gbak failed: " + result.message()).toStdString());
}

QStringList bareArguments(const QString& mode, const fb::Login& login, const QString& from, const QString& to)
{
    return {mode, QStringLiteral("-user"), login.user, from, to};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the safety copies go to a folder of the benchmark's own
    QTextStream out(stdout);
    const int rounds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5;
    try {
        TempDatabase db(TempDatabase::Schema::Full, Tdm::kDatabaseFileName);
        {
            fb::Connection c;
            c.attach(db.connectString(), TempDatabase::login());
            DemoOptions options;
            options.patients = 10000;
            fillDemoData(c, options);
        }
        const fb::Login login = TempDatabase::login();
        Tdm dm(db.folder());
        dm.loginSettings().useLogin(login.user, login.password); // backups are an administrator's
        dm.qryPaciente.open();
        const QString tool = maint::findGbak(QString());
        QTemporaryDir files;
        const QString bare = files.filePath(QStringLiteral("bare.bak"));
        const QString ours = files.filePath(QStringLiteral("ours.bak"));
        const QString passphrase = QStringLiteral("correct horse battery staple");
        const auto runningKey = vault::BackupKey::fromText(passphrase);
        const auto scratchOnServer = [&] {
            return dm.OnServer(
                db.folder() +
                QStringLiteral("/.bench-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        };
        // The bare tool's check: its backup restored into a scratch database, counted, dropped.
        const auto bareCheck = [&](const QString& file) {
            const QString scratch = scratchOnServer();
            gbak(tool, login, bareArguments(QStringLiteral("-c"), login, file, scratch));
            const QString path = scratch.section(QLatin1Char(':'), 1);
            dm.CountRows();
            dm.CountRowsOf(path);
            dm.DropDatabaseFile(path);
        };

        QList<double> bareBackup, oursBackup, oursBackupDerived, bareRestore, oursRestore, oursRestoreDerived;
        out << "load average before: " << loadAverage() << '\n';
        for (int round = 0; round < rounds; ++round) {
            bareBackup << timeMs([&] {
                QFile::remove(bare);
                gbak(tool, login, bareArguments(QStringLiteral("-b"), login, db.connectString(), bare));
                bareCheck(bare);
            });
            oursBackup << timeMs([&] {
                if (!maint::BackupJob(dm, tool, runningKey).run(ours, true).verified)
                    throw std::runtime_error("the backup did not verify");
            });
            oursBackupDerived << timeMs([&] {
                if (!maint::BackupJob(dm, tool, vault::BackupKey::fromText(passphrase))
                         .run(ours, true)
                         .verified)
                    throw std::runtime_error("the backup did not verify");
            });
            bareRestore << timeMs([&] {
                bareCheck(bare);
                const QString safety = files.filePath(QStringLiteral("bare-safety.bak"));
                QFile::remove(safety);
                gbak(tool, login, bareArguments(QStringLiteral("-b"), login, db.connectString(), safety));
                dm.Disconnect();
                gbak(tool, login, bareArguments(QStringLiteral("-rep"), login, bare, db.connectString()));
                dm.Reconnect();
            });
            oursRestore << timeMs([&] { maint::RestoreJob(dm, tool, runningKey).run(ours); });
            oursRestoreDerived << timeMs([&] {
                // A new program: the backup's key and the safety copy's each derived once.
                maint::RestoreJob(dm, tool, vault::BackupKey::fromText(passphrase)).run(ours);
            });
        }
        const double bb = median(bareBackup), ob = median(oursBackup), obd = median(oursBackupDerived);
        const double br = median(bareRestore), orr = median(oursRestore), ord = median(oursRestoreDerived);
        out << "backup file: " << QFile(ours).size() / 1024 << " KiB encrypted, " << QFile(bare).size() / 1024
            << " KiB bare; " << rounds << " rounds, medians\n";
        out << QStringLiteral("backup + check, bare gbak:           %1 ms\n").arg(bb, 0, 'f', 0);
        out << QStringLiteral("backup + check, encrypted:           %1 ms  = %2 x bare (goal <= 1.10)\n")
                   .arg(ob, 0, 'f', 0)
                   .arg(ob / bb, 0, 'f', 3);
        out << QStringLiteral("  ... the key derived in the round:  %1 ms  = %2 x bare\n")
                   .arg(obd, 0, 'f', 0)
                   .arg(obd / bb, 0, 'f', 3);
        out << QStringLiteral("restore, bare gbak:                  %1 ms\n").arg(br, 0, 'f', 0);
        out << QStringLiteral("restore, encrypted:                  %1 ms  = %2 x bare (goal <= 1.10)\n")
                   .arg(orr, 0, 'f', 0)
                   .arg(orr / br, 0, 'f', 3);
        out << QStringLiteral("  ... the keys derived in the round: %1 ms  = %2 x bare\n")
                   .arg(ord, 0, 'f', 0)
                   .arg(ord / br, 0, 'f', 3);
        out << "load average after: " << loadAverage() << '\n';
    } catch (const std::exception& e) {
        QTextStream(stderr) << "bench_backup: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
