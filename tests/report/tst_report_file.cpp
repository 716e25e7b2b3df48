/*
 * Saves built reports to the report file format and opens them again, checking that every kind
 * comes back equal and that damaged, foreign, newer or unreachable files raise ReportError with a
 * set message. As firstFormatStillOpens spells out, a file is a header holding a magic number, a
 * format version, the payload length and a SHA-256 hash of the payload, followed by the payload
 * itself written with QDataStream. The damage rows break each of these parts of a good file in
 * turn.
 */
#include "lib/report/layout.h"
#include "lib/report/report_error.h"
#include "lib/report/report_file.h"
#include "tests/report/report_fixtures.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ludora::report;
using ludora::reports::ReportKind;

class ReportFileTest : public QObject
{
    Q_OBJECT

private slots:
    void savedReportOpensEqual();
    void damagedOrForeignFileIsRefused_data();
    void damagedOrForeignFileIsRefused();
    void unwritablePathIsReported();
    void firstFormatStillOpens();

private:
    // One temporary folder for all tests; report.ldr is overwritten on each kind of the loop.
    QTemporaryDir dir_;
};

void ReportFileTest::savedReportOpensEqual()
{
    for (ReportKind kind : ludora::reports::allReportKinds) {
        ReportFixture fixture = fixtureFor(kind);
        BuiltReport built = layoutReport(fixtureTemplate(kind), fixture.sources(),
                                         LayoutOptions{.runDate = fixtureRunDate, .pageNumbers = true});
        // Page numbers are on, so each first sheet must record which item is its page number, and
        // that index must survive the round trip.
        QVERIFY(built.pages.first().pageNumberItem >= 0);
        // An added error so the error list is part of what must come back equal.
        built.errors.append("frxExtra: not available");
        const QString path = dir_.filePath("report.ldr");
        saveBuiltReport(built, path);
        const BuiltReport opened = openBuiltReport(path);
        QCOMPARE(opened.pages.size(), built.pages.size());
        QCOMPARE(opened.outline.size(), built.outline.size());
        QVERIFY(opened == built);
    }
    // Referrals have an outline, so at least one kind compares a non-empty one.
    QVERIFY(!buildFixtureReport(ReportKind::Referrals).outline.isEmpty());
}

void ReportFileTest::damagedOrForeignFileIsRefused_data()
{
    // A good referral report's bytes, which each row below damages in its own way.
    const QByteArray good = serializeBuiltReport(buildFixtureReport(ReportKind::Referrals));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << QByteArray() << "The file is not a saved report.";
    QTest::newRow("foreign file") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
                                  << "The file is not a saved report.";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "The report file is damaged.";
    // Six bytes hold exactly the 4-byte magic number and the 2-byte version, so the file is known
    // as a report but judged damaged, not foreign.
    QTest::newRow("header only") << good.left(6) << "The report file is damaged.";
    QByteArray flipped = good;
    // Bits of a byte 40 from the end are flipped; the length stays right, so only the content
    // check can notice.
    flipped[flipped.size() - 40] = char(flipped[flipped.size() - 40] ^ 0x5a);
    QTest::newRow("changed byte") << flipped << "The report file is damaged.";
    // Bytes beyond the stated payload length must also be refused.
    QTest::newRow("trailing bytes") << good + "xyz"
                                    << "The report file is damaged.";
    QByteArray newer = good;
    // QDataStream writes big-endian, so byte 5 is the low byte of the version; setting it to 3
    // makes the file claim a version above what this program reads.
    newer[5] = char(3);
    QTest::newRow("newer format") << newer << "The report file was saved by a newer version of the program.";
}

void ReportFileTest::damagedOrForeignFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = dir_.filePath("damaged.ldr");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // Any other exception type is not caught and fails the test on its own.
    try {
        openBuiltReport(path);
        QFAIL("opened a damaged file");
    } catch (const ReportError& error) {
        QCOMPARE(error.message(), message);
    }
}

void ReportFileTest::unwritablePathIsReported()
{
    const BuiltReport built = buildFixtureReport(ReportKind::Session);
    // Saving does not create missing folders, and opening a file that is not there is reported the
    // same way.
    QVERIFY_THROWS_EXCEPTION(ReportError, saveBuiltReport(built, dir_.filePath("missing/folder/report.ldr")));
    QVERIFY_THROWS_EXCEPTION(ReportError, openBuiltReport(dir_.filePath("absent.ldr")));
}

// A report saved before sheets said which item is their page number: one sheet with one line.
void ReportFileTest::firstFormatStillOpens()
{
    // The payload is written field by field with the Qt 6.4 stream format, laying out one sheet
    // with one text item and no page-number index.
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QString("Session") << QStringList() << qint32(1) << QSizeF(210, 297) << qint32(1) << quint8(3)
        << QRectF(10, 10, 50, 5) << QPointF(10, 14) << QString("page 1 of 1") << QString("Arial") << 8.0
        << false << false << QColor(Qt::black) << qint32(0);
    QByteArray bytes;
    QDataStream header(&bytes, QIODevice::WriteOnly);
    header.setVersion(QDataStream::Qt_6_4);
    // Version 1 in the header; the length and hash are computed from the payload, so the file
    // passes the damage checks.
    header << quint32(0x4C445250) << quint16(1) << quint64(payload.size())
           << QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    const BuiltReport opened = deserializeBuiltReport(bytes + payload);
    QCOMPARE(opened.pages.size(), 1);
    QCOMPARE(findText(opened.pages[0], "page 1 of 1").box, QRectF(10, 10, 50, 5));
    // A sheet from the first format opens with -1, meaning no item is its page number.
    QCOMPARE(opened.pages[0].pageNumberItem, -1);
}

QTEST_MAIN(ReportFileTest)
#include "tst_report_file.moc"
