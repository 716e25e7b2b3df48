/*
 * Checks the dataset library's date helpers against Qt's QDate. The helpers convert dates to and
 * from a signed day count where 30 December 1899 is day 0, write dates as text, measure the years
 * and months between two dates, and read typed dates. Each check is data-driven: the _data slot
 * lists named rows, and the slot of the same name fetches one row's columns at a time.
 */
#include "lib/dataset/datevalue.h"

#include <QTest>

using ds::Age;

class TestDateValue : public QObject
{
    Q_OBJECT

private slots:
    void dayCounts_data();
    void dayCounts();
    void noDateReadsAsTheEpochDay();
    void ages_data();
    void ages();
    void reading_data();
    void reading();
};

void TestDateValue::dayCounts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("days");
    // Day 0 is 1899-12-30, so the next day counts 1 and the previous day counts -1.
    QTest::newRow("day after the epoch") << QDate(1899, 12, 31) << 1;
    QTest::newRow("day before the epoch") << QDate(1899, 12, 29) << -1;
    QTest::newRow("2000") << QDate(2000, 1, 1) << 36526;
    // This count comes from QDate::daysTo from day 0 rather than a literal, so the row checks
    // agreement with QDate far from day 0.
    QTest::newRow("year 200") << QDate(200, 3, 5) << int(QDate(1899, 12, 30).daysTo(QDate(200, 3, 5)));
}

void TestDateValue::dayCounts()
{
    QFETCH(QDate, date);
    QFETCH(int, days);
    QCOMPARE(ds::toDayCount(date), days);
    QCOMPARE(ds::fromDayCount(days), date);
}

void TestDateValue::noDateReadsAsTheEpochDay()
{
    // An invalid QDate maps to kNoDate and back to an invalid date, yet calendarDate still turns
    // kNoDate into day 0.
    QCOMPARE(ds::toDayCount(QDate()), ds::kNoDate);
    QVERIFY(!ds::fromDayCount(ds::kNoDate).isValid());
    QCOMPARE(ds::calendarDate(ds::kNoDate), QDate(1899, 12, 30));
    QCOMPARE(ds::dateText(QDate()), QString());
    QCOMPARE(ds::dateText(QDate(2008, 3, 5)), "05/03/2008");
    QCOMPARE(ds::dateText(QDate(200, 3, 5)), "05/03/0200");
}

void TestDateValue::ages_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("hasAge");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("months");
    const QDate day(2026, 3, 10);
    QTest::newRow("same day") << day << day << true << 0 << 0;
    // The expected values fit whole 365-day years with the rest in 30-day months, cut toward zero.
    // For example, 364 days gives 12 months, and 3000 = 8×365 + 80 gives 8 years and 80/30 = 2
    // months.
    QTest::newRow("364 days") << day << day.addDays(364) << true << 0 << 12;
    QTest::newRow("one 365-day year") << day << day.addDays(365) << true << 1 << 0;
    QTest::newRow("400 days") << day << day.addDays(400) << true << 1 << 1;
    QTest::newRow("eight calendar years") << QDate(2000, 3, 10) << QDate(2008, 3, 10) << true << 8 << 0;
    QTest::newRow("3000 days") << day << day.addDays(3000) << true << 8 << 2;
    // A later first date gives a negative span: -45 days is -1 month, and -400 is -1 year and
    // -35/30 = -1 month.
    QTest::newRow("45 days ahead") << day.addDays(45) << day << true << 0 << -1;
    QTest::newRow("400 days ahead") << day.addDays(400) << day << true << -1 << -1;
    // An invalid date on either side gives no age at all, not zero.
    QTest::newRow("empty first date") << QDate() << day << false << 0 << 0;
    QTest::newRow("empty second date") << day << QDate() << false << 0 << 0;
    QTest::newRow("both empty") << QDate() << QDate() << false << 0 << 0;
}

void TestDateValue::ages()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, hasAge);
    QFETCH(int, years);
    QFETCH(int, months);
    const std::optional<Age> age = ds::ageBetween(from, to);
    QCOMPARE(age.has_value(), hasAge);
    if (hasAge)
        QCOMPARE(*age, (Age{years, months}));
}

void TestDateValue::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: refused
    QTest::newRow("plain") << "05/03/2008" << QDate(2008, 3, 5);
    QTest::newRow("blanks around numbers") << " 5/ 3/2008 " << QDate(2008, 3, 5);
    QTest::newRow("leap day") << "29/02/2008" << QDate(2008, 2, 29);
    QTest::newRow("no leap day") << "29/02/2009" << QDate();
    QTest::newRow("30 April only") << "31/04/2008" << QDate();
    QTest::newRow("month 13") << "05/13/2008" << QDate();
    QTest::newRow("day 0") << "00/03/2008" << QDate();
    // Years of three or four digits are taken as written, but year 0 is refused.
    QTest::newRow("three-digit year as written") << "05/03/200" << QDate(200, 3, 5);
    QTest::newRow("four-digit year as written") << "05/03/0200" << QDate(200, 3, 5);
    QTest::newRow("year 0") << "05/03/0000" << QDate();
    // With 2026 as the reference year, short years fall from 1976 to 2075: "8" is 2008, "75" is
    // 2075 and "76" is 1976.
    QTest::newRow("one digit, this century") << "05/03/8" << QDate(2008, 3, 5);
    QTest::newRow("two digits, end of the span") << "05/03/75" << QDate(2075, 3, 5);
    QTest::newRow("two digits, start of the span") << "05/03/76" << QDate(1976, 3, 5);
    QTest::newRow("blank day") << "  /03/2008" << QDate();
    QTest::newRow("digits split by a blank") << "0 5/03/2008" << QDate();
    QTest::newRow("two parts") << "05/03" << QDate();
    QTest::newRow("five-digit year") << "05/03/20080" << QDate();
}

void TestDateValue::reading()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The second argument is the reference year that places short years; fixing it keeps these
    // rows from depending on the clock.
    const std::optional<QDate> read = ds::readDate(text, 2026);
    QCOMPARE(read.has_value(), date.isValid());
    if (read)
        QCOMPARE(*read, date);
}

QTEST_GUILESS_MAIN(TestDateValue)
#include "tst_datevalue.moc"
