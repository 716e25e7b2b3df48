/*
 * Checks that AgeInWords gives an empty string whenever a date is missing: one row with no birth
 * date, one with no later date and one with neither.
 */
#include "ui/agewords.h"

#include <QTest>

// The wording of ages; the day arithmetic is the date value's own (tests/dataset).
class TestAgeWords : public QObject
{
    Q_OBJECT

private slots:
    void emptyDateHasNoAge_data();
    void emptyDateHasNoAge();
};

void TestAgeWords::emptyDateHasNoAge_data()
{
    QTest::addColumn<QDate>("earlier");
    QTest::addColumn<QDate>("later");
    QTest::newRow("no birth date") << QDate() << QDate(2026, 3, 10);
    QTest::newRow("no later date") << QDate(2020, 3, 10) << QDate();
    QTest::newRow("neither") << QDate() << QDate();
}

void TestAgeWords::emptyDateHasNoAge()
{
    QFETCH(QDate, earlier);
    QFETCH(QDate, later);
    // An empty QString, not a zero age, is the expected result for each row.
    QCOMPARE(AgeInWords(earlier, later), QString());
}

QTEST_GUILESS_MAIN(TestAgeWords)
#include "tst_agewords.moc"
