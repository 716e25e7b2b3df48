/*
 * Checks how report fields turn stored values into printed text: number patterns that place a
 * value's digits into # positions, edit masks in one or two forms, and the default text for dates,
 * times, nulls and numbers. The default locale is set to C once for the whole run so printed
 * numbers and dates do not depend on the machine. Each data function feeds stored and expected
 * printed text to one check.
 */
#include "lib/report/display_format.h"

#include <QDate>
#include <QLocale>
#include <QTest>
#include <QTime>

using namespace ludora::report;

class DisplayFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // Every row's expected text assumes the C locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void numberPattern_data();
    void numberPattern();
    void editMask_data();
    void editMask();
    void defaultDisplayText_data();
    void defaultDisplayText();
};

void DisplayFormatTest::numberPattern_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    // Ten digits fill the ten # positions exactly. With eleven, "11234567890" prints as "(112)
    // 3456-7890": the digits fill from the right and the surplus goes into the first group.
    QTest::newRow("area code and eight digits") << "1134567890"
                                                << "(11) 3456-7890";
    QTest::newRow("extra digit goes into the parentheses") << "11234567890"
                                                           << "(112) 3456-7890";
    // With eight digits the first group stays empty and its literals remain.
    QTest::newRow("no area code") << "34567890"
                                  << "() 3456-7890";
    // The value is read as a number, so "0113456789" loses its leading zero and its nine digits
    // fill from the right, giving "(1) 1345-6789".
    QTest::newRow("leading zero dropped") << "0113456789"
                                          << "(1) 1345-6789";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
    // A value that is not all digits comes back as it was stored.
    QTest::newRow("not a number") << "11 3456-7890"
                                  << "11 3456-7890";
}

void DisplayFormatTest::numberPattern()
{
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    // The direct call and the "number:" prefix of applyFormat must give the same text.
    QCOMPARE(applyNumberPattern("(##) ####-####", stored), printed);
    QCOMPARE(applyFormat("number:(##) ####-####", stored), printed);
}

void DisplayFormatTest::editMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    // With this mask a short value fills from the right, so eight digits leave the first two
    // positions blank.
    const QString phone = R"(!\(99\) 0009-0000;0; )";
    QTest::newRow("phone, ten digits") << phone << "1134567890"
                                       << "(11) 3456-7890";
    QTest::newRow("phone, short value filled from the right") << phone << "34567890"
                                                              << "(  ) 3456-7890";
    QTest::newRow("phone, empty") << phone << ""
                                  << "";
    // Two forms split by '|': the value's length picks the form, ten digits the first and eleven
    // the second; eight digits fall back to the first with a blank area code.
    const QString phones = R"(!\(99\) 0009-0000|!\(99\) 00000-0000;0; )";
    QTest::newRow("phone of two forms, ten digits") << phones << "1933334444"
                                                    << "(19) 3333-4444";
    QTest::newRow("phone of two forms, eleven digits") << phones << "19991112222"
                                                       << "(19) 99111-2222";
    QTest::newRow("phone of two forms, no area code") << phones << "33334444"
                                                      << "(  ) 3333-4444";
    // Here the value fills from the left, so five digits leave the last three positions blank.
    QTest::newRow("postal code, filled from the left") << R"(00\.000\-999;0; )"
                                                       << "13010"
                                                       << "13.010-   ";
    // A mask whose values already hold their literals prints the stored text unchanged.
    QTest::newRow("mask that stores its literals") << R"(00\.000;1;_)"
                                                   << "13.010"
                                                   << "13.010";
}

void DisplayFormatTest::editMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    QCOMPARE(applyFormat("mask:" + mask, stored), printed);
}

void DisplayFormatTest::defaultDisplayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("printed");
    // Dates print day/month/year, times in the long form with seconds, and an invalid date prints
    // empty like a null.
    QTest::newRow("date") << QVariant(QDate(2008, 3, 5)) << "05/03/2008";
    QTest::newRow("no date") << QVariant(QDate()) << "";
    QTest::newRow("time in the long format, without a zone") << QVariant(QTime(14, 30)) << "14:30:00";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("number") << QVariant(15) << "15";
}

void DisplayFormatTest::defaultDisplayText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, printed);
    QCOMPARE(ludora::report::defaultDisplayText(value), printed);
}

QTEST_MAIN(DisplayFormatTest)
#include "tst_report_display_format.moc"
