// Encrypted backups through the real gbak and the local server: nothing of the data in the clear in a
// backup or on any disk while it is made or restored; refused with the data untouched when the
// passphrase is another or a byte was changed or cut; old plain backups still restore; backups made by
// themselves into the backup folder, verified and rotated; the one at the close, and its failure told
// at the next start.
#include "lib/interaction/prompts.h"
#include "maintenance/backupcommands.h"
#include "maintenance/backupjob.h"
#include "maintenance/gbak.h"
#include "maintenance/gbakjob.h"
#include "maintenance/restorejob.h"
#include "tests/data/datamodulefixture.h"
#include "vault/backupformat.h"
#include "vault/nightlybackup.h"
#include "vault/passphrase.h"
#include "vault/rotation.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>

namespace {

const QString kPassphrase = QStringLiteral("correct horse battery staple");
// What the data hold, and the tables they are kept in, that no encrypted backup may show.
const QList<QByteArray> kData = {"Zacarias Findme", "whispered to the dragon"};
const QList<QByteArray> kInTheClear = kData + QList<QByteArray>{"PACIENTE", "CONSULTA"};

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList clearTextIn(const QByteArray& bytes, const QList<QByteArray>& texts = kInTheClear)
{
    QStringList found;
    for (const QByteArray& clear : texts)
        if (bytes.contains(clear))
            found << QString::fromLatin1(clear);
    return found;
}

// Watches folders while a job runs: each time a file there is made, written or closed, reads it as it
// is at that moment and notes any of the data found in it. (The note of a restore in progress names the
// tables and their row counts, and nothing of the data.)
class ClearCopyWatch
{
public:
    explicit ClearCopyWatch(const QStringList& folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString& folder : folders) {
            QDir().mkpath(folder);
            const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                             IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
            m_folders.insert(wd, folder);
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { look(); });
    }
    ~ClearCopyWatch() { ::close(m_fd); }

    void look()
    {
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) {
                    const QString path = m_folders.value(event->wd) + u'/' + QFile::decodeName(event->name);
                    const QByteArray bytes = contentOf(path);
                    if (!bytes.isEmpty())
                        ++looks;
                    for (const QString& clear : clearTextIn(bytes, kData))
                        found << QFileInfo(path).fileName() + QStringLiteral(": ") + clear;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    int looks = 0;
    QStringList found;

private:
    int m_fd;
    QHash<int, QString> m_folders;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

class TestEncryptedBackup : public QObject, public DataModuleFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingInTheClear();
    void firstBackupSetsThePassphrase_data();
    void firstBackupSetsThePassphrase();
    void refusedWithTheDataUntouched_data();
    void refusedWithTheDataUntouched();
    void restoredOnANewComputer();
    void oldPlainBackupRestores();
    void rotation_data();
    void rotation();
    void backupAtClose_data();
    void backupAtClose();

private:
    QString makeBackup(const QString& name = QStringLiteral("good.bak"));
    qint64 patients() { return scalar("select count(*) from PACIENTE"); }
    QString fileIn(const QString& name) const { return m_files->filePath(name); }
    void restore(const QString& file);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<QWidget> m_host;
    TBackupCommands* m_commands = nullptr;
    prompts::ScriptedHandler* m_prompts = nullptr;
    MemoryStore* m_store = nullptr;
    QStringList m_asked;                         // passphrase questions
    QList<vault::Passphrases::Answer> m_answers; // what they are answered
};

void TestEncryptedBackup::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Ludora"));
    QCoreApplication::setApplicationName(QStringLiteral("Ludora"));
    setUpDatabase();
}

void TestEncryptedBackup::init()
{
    if (!direct.isAttached())
        direct.attach(db->connectString(), TempDatabase::login());
    newDataModule();
    const fb::Login administrator = TempDatabase::account(TempDatabase::Account::TherapistAdministrator);
    dm->loginSettings().useLogin(administrator.user, administrator.password);
    auto store = std::make_unique<MemoryStore>();
    store->held = kPassphrase;
    m_store = store.get();
    vault::passphrases().setStore(std::move(store));
    m_asked.clear();
    m_answers.clear();
    vault::passphrases().setAsk([this](const vault::Passphrases::Question& question) {
        m_asked << question.text;
        return m_answers.isEmpty() ? std::nullopt : std::optional(m_answers.takeFirst());
    });
    auto handler = std::make_unique<prompts::ScriptedHandler>();
    m_prompts = handler.get();
    prompts::install(std::move(handler));
    QSettings().remove(QStringLiteral("backup"));
    m_files = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<QWidget>();
    m_commands = new TBackupCommands(*dm, m_host.get());

    addPatient(1, QStringLiteral("Zacarias Findme"));
    addPatient(2, QStringLiteral("Ana"));
    direct.execute("INSERT INTO CONSULTA (ID, DATA, PACIENTE, OBSERVACOES) VALUES (10, '2026-01-05', 1, "
                   "'whispered to the dragon')");
    dm->qryPaciente.open();
}

void TestEncryptedBackup::cleanup()
{
    m_host.reset();
    dropDataModule();
    vault::passphrases().setAsk({});
    QFile::remove(maint::RestoreJob::safetyCopyPath());
}

QString TestEncryptedBackup::makeBackup(const QString& name)
{
    const QString file = fileIn(name);
    m_prompts->files = {file};
    m_commands->Salvar1Click();
    [&] { QCOMPARE(m_prompts->errors, QStringList()); }();
    m_prompts->shown.clear();
    return file;
}

void TestEncryptedBackup::restore(const QString& file)
{
    if (direct.isAttached())
        direct.detach();
    m_prompts->files = {file};
    m_commands->Restaurar1Click();
    direct.attach(db->connectString(), TempDatabase::login());
}

void TestEncryptedBackup::nothingInTheClear()
{
    // What the tool writes holds the data in the clear: the markers are there to be found.
    const QString plain = fileIn(QStringLiteral("plain.bak"));
    maint::GbakRun run(maint::findGbak(QString()));
    QVERIFY(run.run(maint::backupArguments(TempDatabase::login().user, db->connectString(), plain),
                    TempDatabase::login())
                .succeeded());
    QCOMPARE(clearTextIn(contentOf(plain)).size(), kInTheClear.size());
    QFile::remove(plain);

    // Backup and restore, every file of the folders they use looked at each time it changes.
    ClearCopyWatch watch(
        {m_files->path(), QFileInfo(maint::RestoreJob::safetyCopyPath()).path(), QDir::currentPath()});
    const QString file = makeBackup();
    QCOMPARE(vault::kindOfFile(file), vault::FileKind::Encrypted);
    QCOMPARE(clearTextIn(contentOf(file)), QStringList());
    addPatient(3, QStringLiteral("Dora"));
    restore(file);
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(patients(), 2); // restored with the right passphrase
    watch.look();
    QVERIFY2(watch.looks >= 2, qPrintable(QString::number(watch.looks))); // the backup and the safety copy
    QVERIFY2(watch.found.isEmpty(), qPrintable(watch.found.join(QStringLiteral(", "))));
    // The data kept aside before the restore are encrypted too.
    QCOMPARE(vault::kindOfFile(maint::RestoreJob::safetyCopyPath()), vault::FileKind::Encrypted);
}

void TestEncryptedBackup::firstBackupSetsThePassphrase_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("set now") << true;
    QTest::newRow("not now: no backup") << false;
}

void TestEncryptedBackup::firstBackupSetsThePassphrase()
{
    QFETCH(bool, yes);
    m_store->held.reset();
    vault::passphrases().forget();
    int dialogs = 0;
    m_commands->askNewPassphrase = [&dialogs](bool changing) {
        ++dialogs;
        return changing ? QString() : QStringLiteral("the practice's first passphrase");
    };
    const QString file = fileIn(QStringLiteral("first.bak"));
    m_prompts->files = {file};
    m_prompts->answers = {yes};
    m_commands->Salvar1Click();
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY(
        m_prompts->questions[0].startsWith(QStringLiteral("Backups are encrypted with the practice's backup "
                                                          "passphrase, and this computer keeps none.")));
    QCOMPARE(dialogs, yes ? 1 : 0);
    QCOMPARE(m_store->written,
             yes ? QStringList{QStringLiteral("the practice's first passphrase")} : QStringList());
    QCOMPARE(QFileInfo::exists(file), yes);
    if (yes) {
        QCOMPARE(vault::kindOfFile(file), vault::FileKind::Encrypted);
        QVERIFY(m_prompts->shown.last().startsWith(
            QStringLiteral("File created\n\nBackup verified: 2 patients")));
    }
}

void TestEncryptedBackup::refusedWithTheDataUntouched_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("askedAgain"); // refused as it is opened: another passphrase is asked for
    QTest::newRow("another passphrase") << "passphrase" << true;
    QTest::newRow("cut off") << "cut" << false;
    QTest::newRow("a byte changed at the start") << "flip start" << true;
    QTest::newRow("a byte changed in the middle") << "flip middle" << false;
    QTest::newRow("a byte changed at the end") << "flip end" << false;
}

void TestEncryptedBackup::refusedWithTheDataUntouched()
{
    QFETCH(QString, change);
    QFETCH(bool, askedAgain);
    const QString file = makeBackup();
    QByteArray bytes = contentOf(file);
    if (change == u"passphrase") {
        m_store->held = QStringLiteral("the practice's new passphrase");
        vault::passphrases().forget();
    } else if (change == u"cut") {
        bytes.truncate(bytes.size() - 10);
    } else {
        const qsizetype at = change == u"flip start"    ? 40
                             : change == u"flip middle" ? bytes.size() / 2
                                                        : bytes.size() - 1;
        bytes[at] = char(bytes[at] ^ 0x01);
    }
    writeFile(file, bytes);
    addPatient(3, QStringLiteral("Dora")); // only in the current data
    // Asked for the passphrase the backup was made with, the user types it right; it does not help.
    m_answers = {{QStringLiteral("a guess that is wrong"), false}};
    if (change != u"passphrase")
        m_answers = {{kPassphrase, false}};
    restore(file);

    QCOMPARE(m_prompts->errors, QStringList{vault::kCannotRead});
    QCOMPARE(m_asked.size(), askedAgain ? 1 : 0);
    QCOMPARE(m_prompts->questions, QStringList()); // never asked to replace the data
    QCOMPARE(patients(), 3);
    QCOMPARE(scalar("select count(*) from PACIENTE where NOME = 'Dora'"), 1);
    QVERIFY(dm->Connected());
    QVERIFY(!QFileInfo::exists(maint::RestoreJob::safetyCopyPath()));
    QCOMPARE(QDir(db->folder()).entryList({QStringLiteral(".ludora-*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void TestEncryptedBackup::restoredOnANewComputer()
{
    const QString file = makeBackup();
    addPatient(3, QStringLiteral("Dora"));
    // A computer whose keyring has no passphrase: asked, typed and kept.
    m_store->held.reset();
    vault::passphrases().forget();
    m_answers = {{kPassphrase, true}};
    restore(file);
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_store->written, QStringList{kPassphrase});
    QCOMPARE(patients(), 2);
    QCOMPARE(vault::kindOfFile(maint::RestoreJob::safetyCopyPath()), vault::FileKind::Encrypted);
}

void TestEncryptedBackup::oldPlainBackupRestores()
{
    const QString plain = fileIn(QStringLiteral("before-encryption.bak"));
    maint::GbakRun run(maint::findGbak(QString()));
    QVERIFY(run.run(maint::backupArguments(TempDatabase::login().user, db->connectString(), plain),
                    TempDatabase::login())
                .succeeded());
    addPatient(3, QStringLiteral("Dora"));
    restore(plain);
    QCOMPARE(m_prompts->errors, QStringList());
    QCOMPARE(m_asked, QStringList()); // a plain backup needs no passphrase to be read
    QVERIFY(m_prompts->questions.value(0).startsWith(
        QStringLiteral("Replace all current data with the backup of ")));
    QCOMPARE(patients(), 2);
    QCOMPARE(vault::kindOfFile(maint::RestoreJob::safetyCopyPath()), vault::FileKind::Encrypted);
}

void TestEncryptedBackup::rotation_data()
{
    QTest::addColumn<bool>("verifies");
    QTest::newRow("verified: rotated") << true;
    QTest::newRow("not verified: nothing removed") << false;
}

void TestEncryptedBackup::rotation()
{
    QFETCH(bool, verifies);
    // Four weeks of backups, one each evening, and a file of the user's own; tonight is Saturday 14/03/2026.
    const QString folder = fileIn(QStringLiteral("stick"));
    QDir().mkpath(folder);
    QStringList before;
    for (QDate day(2026, 2, 16); day < QDate(2026, 3, 14); day = day.addDays(1)) {
        before << vault::rotatedName(QDateTime(day, QTime(18, 0)));
        writeFile(QDir(folder).filePath(before.last()), "an older backup");
    }
    writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "the user's own");
    const QDateTime tonight(QDate(2026, 3, 14), QTime(18, 0));
    dm->setClock([tonight] { return tonight; });

    QString gbak = maint::findGbak(QString());
    if (!verifies) {
        // A backup the tool writes but cannot read back.
        gbak = fileIn(QStringLiteral("gbak"));
        writeFile(gbak, "#!/bin/sh\nif [ \"$1\" = -b ]; then printf 'not a backup'; exit 0; fi\nexec "
                        "/usr/bin/gbak \"$@\"\n");
        QFile::setPermissions(gbak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    vault::NightlyBackup nightly(*dm, gbak, vault::passphrases().practiceKey());
    QStringList removed;
    try {
        removed = nightly.run(folder).removed;
        QVERIFY(verifies);
    } catch (const ds::Error& e) {
        QVERIFY2(!verifies, qPrintable(e.message()));
    }
    QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    after.sort();
    const QString tonights = vault::rotatedName(tonight);
    if (verifies) {
        QStringList expected{QStringLiteral("notes.txt"), tonights};
        for (int day : {8, 9, 10, 11, 12, 13})
            expected << vault::rotatedName(QDateTime(QDate(2026, 3, day), QTime(18, 0)));
        expected << vault::rotatedName(QDateTime(QDate(2026, 3, 1), QTime(18, 0)))
                 << vault::rotatedName(QDateTime(QDate(2026, 2, 22), QTime(18, 0)));
        expected.sort();
        QCOMPARE(after, expected);
        QCOMPARE(removed.size(), before.size() + 1 - 9);
        QCOMPARE(maint::BackupSettings().lastVerifiedAt(), tonight);
    } else {
        QStringList expected = before;
        expected << QStringLiteral("notes.txt");
        expected.sort();
        QCOMPARE(after, expected); // the newest verified, and every other, still there
        QVERIFY(maint::BackupSettings().lastFailure().reason.startsWith(
            QStringLiteral("The backup could not be read back, so it was not kept.")));
    }
}

void TestEncryptedBackup::backupAtClose_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("toldAtStart"); // the start of the message at the next start, if any
    QTest::addColumn<bool>("offered");        // the next start offers a backup (the offer switched on)
    QTest::newRow("the last to close") << "alone" << true << "" << false;
    QTest::newRow("someone else still works") << "others" << false << "" << false;
    QTest::newRow("nothing changed since the last") << "unchanged" << false << "" << false;
    QTest::newRow("the stick is not there")
        << "no stick" << false << "The backup of 10/03/2026 14:30 could not be made:\nThe backup folder "
        << false;
    QTest::newRow("the stick is not there: a backup offered at once")
        << "no stick" << false << "The backup of 10/03/2026 14:30 could not be made:\nThe backup folder "
        << true;
    QTest::newRow("no passphrase on this computer")
        << "no passphrase" << false
        << "The backup of 10/03/2026 14:30 could not be made:\nThis computer keeps no backup passphrase"
        << false;
}

void TestEncryptedBackup::backupAtClose()
{
    QFETCH(QString, situation);
    QFETCH(bool, made);
    QFETCH(QString, toldAtStart);
    QFETCH(bool, offered);
    const QString folder = fileIn(QStringLiteral("daily"));
    QDir().mkpath(folder);
    maint::BackupSettings settings;
    settings.setLastVerified(kNow.addDays(-3), QStringLiteral("an older state of the data"));
    settings.setBackupFolder(situation == u"no stick" ? QStringLiteral("/media/no-such-stick") : folder);
    if (situation == u"unchanged")
        settings.setLastVerified(kNow.addDays(-3), dm->ReadDataState().fingerprint);
    if (situation == u"no passphrase") {
        m_store->held.reset();
        vault::passphrases().forget();
    }
    if (situation != u"others")
        direct.detach();
    m_commands->BackupAtClose();
    QCOMPARE(m_prompts->shown, QStringList()); // nothing is asked or shown at a close
    const QStringList backups = QDir(folder).entryList({QStringLiteral("ludora-*.bak")}, QDir::Files);
    QCOMPARE(backups.size(), made ? 1 : 0);
    QCOMPARE(settings.lastVerifiedAt(), made ? kNow : kNow.addDays(-3));

    // The next start, the next day: the failure told with the age of the last verified backup, and a
    // backup offered in the same words when the offer is on (declined here).
    dm->setClock([] { return kNow.addDays(1); });
    settings.setOfferAfterDays(offered ? 30 : 0);
    m_prompts->answers = {false};
    TBackupCommands nextStart(*dm, m_host.get());
    nextStart.offerBackupIfDue();
    if (toldAtStart.isEmpty()) {
        QCOMPARE(m_prompts->shown, QStringList());
        return;
    }
    QCOMPARE(m_prompts->shown.size(), 1);
    QCOMPARE(m_prompts->questions.size(), offered ? 1 : 0);
    const QString told = m_prompts->shown[0];
    QVERIFY2(told.startsWith(toldAtStart), qPrintable(told));
    QString end = QStringLiteral("The last verified backup was made 4 days ago, on 07/03/2026 14:30.");
    if (offered)
        end += QStringLiteral("\n\nMake a backup now?");
    QVERIFY2(told.endsWith(end), qPrintable(told));
    // Told once.
    nextStart.offerBackupIfDue();
    QCOMPARE(m_prompts->shown.size(), 1);
}

QTEST_MAIN(TestEncryptedBackup)
#include "tst_encryptedbackup.moc"
