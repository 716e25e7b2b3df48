// The encrypted backup file on its own, without the tool: what goes in comes out with the right
// passphrase and only then; every cut, changed byte or extra byte is refused before anything of the
// part it touches is given out; plain backups of the tool pass as they are. The passphrase file is taken
// only when it is its owner's alone.
#include "vault/backupreader.h"
#include "vault/backupwriter.h"
#include "vault/passphrase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Cheap limits: these tests look at the file, not at the cost of guessing the passphrase.
std::shared_ptr<vault::BackupKey> keyOf(const QString& passphrase)
{
    return std::make_shared<vault::BackupKey>(
        vault::Secret::fromText(passphrase),
        vault::KeyLimits{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN});
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readWhole(vault::BackupReader& reader)
{
    QByteArray whole;
    for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
        whole += piece;
    return whole;
}

// A "backup" of `size` bytes in which a name recurs, as a patient's name recurs in the tool's file.
QByteArray backupLike(qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "PACIENTE Zacarias Findme " + QByteArray::number(QRandomGenerator::global()->generate());
    return bytes.left(size);
}

} // namespace

class TestBackupFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refusedWhateverIsChanged_data();
    void refusedWhateverIsChanged();
    void plainBackupPassesAsItIs();
    void passphraseFile_data();
    void passphraseFile();

private:
    QString write(const QByteArray& content, vault::BackupKey& key, const QDateTime& made);
    QTemporaryDir m_dir;
};

QString TestBackupFile::write(const QByteArray& content, vault::BackupKey& key, const QDateTime& made)
{
    const QString path = m_dir.filePath(QStringLiteral("%1.bak").arg(QRandomGenerator::global()->generate()));
    vault::BackupWriter writer(path, key, {made, QStringLiteral("Ludora test")});
    // In pieces of odd sizes, as the tool's output comes.
    for (qsizetype at = 0; at < content.size(); at += 7001)
        writer.write(content.constData() + at, qMin<qsizetype>(7001, content.size() - at));
    writer.finish();
    return path;
}

void TestBackupFile::roundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("one whole part") << qsizetype(vault::kPartSize);
    QTest::newRow("a part and a byte") << qsizetype(vault::kPartSize + 1);
    QTest::newRow("several parts") << qsizetype(3 * vault::kPartSize + 12345);
}

void TestBackupFile::roundTrip()
{
    QFETCH(qsizetype, size);
    const QByteArray content = backupLike(size);
    const QDateTime made(QDate(2026, 3, 10), QTime(18, 30, 15));
    const auto key = keyOf(QStringLiteral("correct horse battery staple"));
    const QString path = write(content, *key, made);

    const QByteArray file = contentOf(path);
    QVERIFY(file.startsWith(QByteArray(vault::kMagic, vault::kMagicSize)));
    if (size > 0)
        QVERIFY(!file.contains("Zacarias")); // nothing in the clear
    QCOMPARE(QFileInfo(path).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    // Another object with the same passphrase reads it (the salt and limits come from the file).
    vault::BackupReader reader(path);
    QCOMPARE(reader.kind(), vault::FileKind::Encrypted);
    reader.unlock(*keyOf(QStringLiteral("correct horse battery staple")));
    QCOMPARE(reader.made(), made);
    QCOMPARE(readWhole(reader), content);
}

void TestBackupFile::refusedWhateverIsChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("atStart"); // refused when it is opened, before anything is read
    QTest::newRow("another passphrase") << "passphrase" << true;
    QTest::newRow("a byte of the magic") << "flip 3" << true;
    QTest::newRow("the format version") << "flip 17" << true;
    QTest::newRow("the memory limit") << "flip 33" << true;
    QTest::newRow("the salt") << "flip 40" << true;
    QTest::newRow("the stream header") << "flip 60" << true;
    QTest::newRow("the first part") << "flip 90" << true;
    QTest::newRow("a byte in the middle") << "flip middle" << false;
    QTest::newRow("the last byte") << "flip last" << false;
    QTest::newRow("cut in the middle") << "cut middle" << false;
    QTest::newRow("the final part cut off") << "cut final" << false;
    QTest::newRow("cut within the header") << "cut 40" << true;
    QTest::newRow("a byte added") << "append" << false;
    QTest::newRow("two parts swapped") << "swap" << false;
}

void TestBackupFile::refusedWhateverIsChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, atStart);
    const QByteArray content = backupLike(3 * vault::kPartSize + 100);
    const auto key = keyOf(QStringLiteral("correct horse battery staple"));
    const QString path = write(content, *key, QDateTime::currentDateTime());
    QByteArray file = contentOf(path);
    const int frame = 4 + vault::kPartSize + int(crypto_secretstream_xchacha20poly1305_ABYTES);
    const int dataStart = int(file.size()) - (3 * frame + 4 + 100 + 17);
    auto opening = key;
    if (change == u"passphrase")
        opening = keyOf(QStringLiteral("correct horse battery stable"));
    else if (change.startsWith(u"flip ")) {
        const QString where = change.mid(5);
        const qsizetype at = where == u"middle" ? file.size() / 2
                             : where == u"last" ? file.size() - 1
                                                : where.toInt();
        file[at] = char(file[at] ^ 0x04);
    } else if (change == u"cut middle")
        file.truncate(file.size() / 2);
    else if (change == u"cut final")
        file.truncate(dataStart + 3 * frame); // the whole parts are there; the one with the last bytes not
    else if (change == u"cut 40")
        file.truncate(40);
    else if (change == u"append")
        file.append('\0');
    else if (change == u"swap")
        file = file.left(dataStart) + file.mid(dataStart + frame, frame) + file.mid(dataStart, frame) +
               file.mid(dataStart + 2 * frame);
    writeFile(path, file);

    QByteArray given;
    try {
        vault::BackupReader reader(path);
        QVERIFY(reader.encrypted());
        reader.unlock(*opening);
        QVERIFY2(!atStart, "opened");
        for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
            given += piece;
        QFAIL("read to its end");
    } catch (const vault::Unreadable& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("This backup cannot be read with this passphrase, or it was changed."));
        QCOMPARE(e.atStart(), atStart);
    }
    // What was given out is a beginning of the backup, never bytes it did not hold, and never the whole.
    QVERIFY(content.startsWith(given));
    QVERIFY(given.size() < content.size());
}

void TestBackupFile::plainBackupPassesAsItIs()
{
    // The tool's own file begins with its record bytes, nothing like the magic.
    const QByteArray plain = QByteArray::fromHex("0002040a00000004040100000005") + backupLike(600 * 1024) +
                             " Wed Dec 16 21:45:30 2026 ";
    const QString path = m_dir.filePath(QStringLiteral("plain.bak"));
    writeFile(path, plain);
    vault::BackupReader reader(path);
    QCOMPARE(reader.kind(), vault::FileKind::Plain);
    reader.unlock(*keyOf(QStringLiteral("not needed at all"))); // nothing to unlock
    QCOMPARE(readWhole(reader), plain);
}

void TestBackupFile::passphraseFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("owner"); // empty: the user running the test
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::newRow("0600") << 0600 << "" << false << "";
    QTest::newRow("0400") << 0400 << "" << false << "";
    QTest::newRow("group may read") << 0640 << "" << false << "may be read by others";
    QTest::newRow("anyone may read") << 0644 << "" << false << "may be read by others";
    QTest::newRow("another user's") << 0600 << "nobody" << false << "may be read by others";
    QTest::newRow("a link to it") << 0600 << "" << true << "cannot be read";
}

void TestBackupFile::passphraseFile()
{
    QFETCH(int, mode);
    QFETCH(QString, owner);
    QFETCH(bool, link);
    QFETCH(QString, refusal);
    const QString path = m_dir.filePath(QStringLiteral("passphrase-%1").arg(QTest::currentDataTag()));
    writeFile(path, "correct horse battery staple\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    if (!owner.isEmpty() && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    if (!owner.isEmpty())
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    QString given = path;
    if (link) {
        given = path + QStringLiteral(".link");
        QVERIFY(QFile::link(path, given));
    }
    try {
        QCOMPARE(vault::Passphrases::readPassphraseFile(given),
                 QStringLiteral("correct horse battery staple"));
        QVERIFY2(refusal.isEmpty(), "taken");
    } catch (const ds::Error& e) {
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
