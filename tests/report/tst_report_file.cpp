#include "lib/report/report_error.h"
#include "lib/report/report_file.h"
#include "tests/report/report_fixtures.h"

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

private:
    QTemporaryDir dir_;
};

void ReportFileTest::savedReportOpensEqual()
{
    for (ReportKind kind : ludora::reports::allReportKinds) {
        BuiltReport built = buildFixtureReport(kind);
        built.errors.append("frxExtra: not available");
        const QString path = dir_.filePath("report.ldr");
        saveBuiltReport(built, path);
        const BuiltReport opened = openBuiltReport(path);
        QCOMPARE(opened.pages.size(), built.pages.size());
        QCOMPARE(opened.outline.size(), built.outline.size());
        QVERIFY(opened == built);
    }
    QVERIFY(!buildFixtureReport(ReportKind::Referrals).outline.isEmpty());
}

void ReportFileTest::damagedOrForeignFileIsRefused_data()
{
    const QByteArray good = serializeBuiltReport(buildFixtureReport(ReportKind::Referrals));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty file") << QByteArray() << "The file is not a saved report.";
    QTest::newRow("foreign file") << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
                                  << "The file is not a saved report.";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "The report file is damaged.";
    QTest::newRow("header only") << good.left(6) << "The report file is damaged.";
    QByteArray flipped = good;
    flipped[flipped.size() - 40] = char(flipped[flipped.size() - 40] ^ 0x5a);
    QTest::newRow("changed byte") << flipped << "The report file is damaged.";
    QTest::newRow("trailing bytes") << good + "xyz"
                                    << "The report file is damaged.";
    QByteArray newer = good;
    newer[5] = char(2);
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
    QVERIFY_THROWS_EXCEPTION(ReportError, saveBuiltReport(built, dir_.filePath("missing/folder/report.ldr")));
    QVERIFY_THROWS_EXCEPTION(ReportError, openBuiltReport(dir_.filePath("absent.ldr")));
}

QTEST_MAIN(ReportFileTest)
#include "tst_report_file.moc"
