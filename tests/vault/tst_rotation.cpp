// Which backups of the backup folder the rotation removes: the newest of each of the last 7 days and 4
// weeks that have one stay, the backup just made and the newest always, files of other names never go,
// and a backup that was not verified replaces nothing.
#include "vault/rotation.h"

#include <QTest>

namespace {

QString at(const QString& when)
{
    return vault::rotatedName(QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd hh:mm")));
}

// One backup a day at 18:00 from `first` to `last`.
QStringList daily(const QDate& first, const QDate& last)
{
    QStringList names;
    for (QDate day = first; day <= last; day = day.addDays(1))
        names << vault::rotatedName(QDateTime(day, QTime(18, 0)));
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

class TestRotation : public QObject
{
    Q_OBJECT

private slots:
    void names();
    void removed_data();
    void removed();
};

void TestRotation::names()
{
    const QDateTime made(QDate(2026, 3, 10), QTime(18, 30, 5));
    QCOMPARE(vault::rotatedName(made), QStringLiteral("ludora-2026-03-10-183005.bak"));
    QCOMPARE(vault::madeFromName(vault::rotatedName(made)), made);
    for (const char* other : {"ludora.bak", "ludora-2026-03-10-183005.bak.partial",
                              ".ludora-2026-03-10-183005.bak", "ludora-2026-13-10-183005.bak", "notes.txt"})
        QVERIFY2(!vault::madeFromName(QString::fromLatin1(other)), other);
}

void TestRotation::removed_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("justMade");
    QTest::addColumn<QStringList>("removed");

    // 2026-03-14 is a Saturday; weeks begin on Mondays: 02-16, 02-23, 03-02, 03-09.
    const QStringList fourWeeks = daily(QDate(2026, 2, 16), QDate(2026, 3, 14));
    QStringList keptOfFour = daily(QDate(2026, 3, 8), QDate(2026, 3, 14));
    keptOfFour << at("2026-03-01 18:00") << at("2026-02-22 18:00");
    QStringList goneOfFour = fourWeeks;
    for (const QString& kept : keptOfFour)
        goneOfFour.removeAll(kept);
    QTest::newRow("four weeks, one a day: the last 7 days and the newest of each week")
        << fourWeeks << at("2026-03-14 18:00") << goneOfFour;

    QTest::newRow("seven days: all stay")
        << daily(QDate(2026, 3, 2), QDate(2026, 3, 8)) << at("2026-03-08 18:00") << QStringList();
    QTest::newRow("the eighth day: the oldest of a week kept by its newest goes")
        << daily(QDate(2026, 3, 2), QDate(2026, 3, 9)) << at("2026-03-09 18:00")
        << QStringList{at("2026-03-02 18:00")};

    QTest::newRow("several a day: the newest of each day stays")
        << QStringList{at("2026-03-13 09:00"), at("2026-03-13 12:00"), at("2026-03-13 18:00"),
                       at("2026-03-14 09:00"), at("2026-03-14 18:00")}
        << at("2026-03-14 18:00")
        << QStringList{at("2026-03-13 09:00"), at("2026-03-13 12:00"), at("2026-03-14 09:00")};

    // After three weeks away, the days kept are the last seven that have a backup, not the calendar's.
    QStringList afterHoliday = daily(QDate(2026, 1, 5), QDate(2026, 1, 16));
    afterHoliday << at("2026-02-09 18:00");
    QTest::newRow("back from a holiday")
        << afterHoliday << at("2026-02-09 18:00") << daily(QDate(2026, 1, 5), QDate(2026, 1, 10));

    QTest::newRow("the backup just made was not verified: nothing goes")
        << fourWeeks << QString() << QStringList();
    QTest::newRow("a name not among them: nothing goes")
        << fourWeeks << at("2026-03-15 18:00") << QStringList();

    // A clock set wrong once left a backup "from the future": neither it nor the one just made goes.
    QStringList wrongClock = daily(QDate(2026, 3, 1), QDate(2026, 3, 14));
    wrongClock << at("2027-06-01 18:00");
    QTest::newRow("a clock that was set wrong")
        << wrongClock << at("2026-03-02 18:00") << daily(QDate(2026, 3, 3), QDate(2026, 3, 7));

    QTest::newRow("other files are never touched")
        << QStringList{"ludora.bak", "notes.txt", ".ludora-2026-01-01-180000.bak.partial",
                       at("2026-03-14 18:00")}
        << at("2026-03-14 18:00") << QStringList();
}

void TestRotation::removed()
{
    QFETCH(QStringList, present);
    QFETCH(QString, justMade);
    QFETCH(QStringList, removed);
    const QStringList gone = vault::backupsToRemove(present, justMade);
    QCOMPARE(sorted(gone), sorted(removed));
    QVERIFY(!gone.contains(justMade));
}

QTEST_GUILESS_MAIN(TestRotation)
#include "tst_rotation.moc"
