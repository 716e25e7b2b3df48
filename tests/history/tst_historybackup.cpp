// A backup carries the history of changes, and a restore brings back the history the backup holds,
// adding none of its own, with the triggers at work again afterwards.
#include "history/historyschema.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbak.h"
#include "maintenance/restorejob.h"
#include "tests/data/datamodulefixture.h"
#include "tests/history/historyrows.h"
#include "vault/backupkey.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestHistoryBackup : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { dropDataModule(); }

    void backupAndRestoreCarryTheHistory();

private:
    QTemporaryDir m_home;
};

void TestHistoryBackup::initTestCase()
{
    // Points the config and data homes into m_home, so that settings and files written by the
    // module stay inside the temporary directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    setUpDatabase();
}

void TestHistoryBackup::backupAndRestoreCarryTheHistory()
{
    newDataModule();
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    dm->loginSettings().useLogin(administrator.user, administrator.password);
    addPatient(1, QStringLiteral("Ana"));
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana Lima' WHERE ID = 1");
    dm->qryPaciente.open();
    const QString table = history::kTable;
    // kept is the number of history rows before the backup, and newest is the highest history ID
    // at that time.
    const qint64 kept = scalar(QStringLiteral("select count(*) from %1").arg(table));
    const qint64 newest = historyMark(direct);

    const QString gbak = maint::findGbak(QCoreApplication::applicationDirPath());
    QTemporaryDir files;
    const QString backup = files.filePath(QStringLiteral("ludora.bak"));
    const auto key = vault::BackupKey::fromText(QStringLiteral("the practice's passphrase"));
    // The job must report the backup verified and count in it exactly the history rows that
    // existed.
    const maint::BackupOutcome made = maint::BackupJob(*dm, gbak, key).run(backup, true);
    QVERIFY(made.verified);
    QCOMPARE(made.counts.value(table), kept);

    direct.execute("DELETE FROM PACIENTE WHERE ID = 1"); // changes after the backup: history the restore drops
    // direct is detached across the restore and attached again afterwards.
    direct.detach();
    maint::RestoreJob(*dm, gbak, key).run(backup);
    direct.attach(db->connectString(), TempDatabase::login());
    QCOMPARE(scalar(QStringLiteral("select count(*) from %1").arg(table)), kept);
    // Same count and same highest ID: the delete's history, written after the backup, is gone, and
    // nothing was added by the restore.
    QCOMPARE(scalar(QStringLiteral("select max(ID) from %1").arg(table)), newest);
    QVERIFY(history::historyUpToDate(direct));
    // The triggers write again, numbering on from the backup's history.
    direct.execute("UPDATE PACIENTE SET NOME = 'Ana L.' WHERE ID = 1");
    // Only the new update lies above newest, and its before value is the name the restore brought
    // back.
    const QList<HistoryRow> after = historySince(direct, newest);
    QCOMPARE(after.size(), 1);
    QCOMPARE(valueIn(after[0].before, "NOME"), std::optional<QString>("Ana Lima"));
}

QTEST_GUILESS_MAIN(TestHistoryBackup)
#include "tst_historybackup.moc"
