/*
 * Checks the numeric and flag rules of the analyzer results. toNumber accepts a plain decimal
 * number with an optional sign, exponent and surrounding spaces, whatever the locale; flagFor
 * gives ↑, ↓ or a null string from a value and two bound texts. ReferenceBounds starts with
 * placeholder texts that are not numbers and is filled by row position or by item code. judgeItem
 * gives the flag together with the range text to store, and flagByRange judges a later correction
 * by that stored text.
 */
#include "analyzer/bounds.h"
#include "analyzer/flagging.h"

#include <QLocale>
#include <QTest>
#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// The two flag texts flagFor returns; no flag is a null QString.
const QString up = u"↑"_s;
const QString down = u"↓"_s;

} // namespace

class TestFlagging : public QObject
{
    Q_OBJECT

private slots:
    void toNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << u"10"_s << true << 10.0;
        QTest::newRow("decimal") << u"10.01"_s << true << 10.01;
        QTest::newRow("blanks around") << u"  7.5  "_s << true << 7.5;
        QTest::newRow("plus sign") << u"+3"_s << true << 3.0;
        QTest::newRow("minus sign") << u"-0.5"_s << true << -0.5;
        QTest::newRow("no digit before the point") << u".5"_s << true << 0.5;
        QTest::newRow("no digit after the point") << u"5."_s << true << 5.0;
        QTest::newRow("exponent") << u"1.5e2"_s << true << 150.0;
        // Both e and E are read, with a signed exponent.
        QTest::newRow("exponent with sign") << u"15E-1"_s << true << 1.5;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("blanks only") << u"   "_s << false << 0.0;
        QTest::newRow("dashes") << u"----"_s << false << 0.0;
        QTest::newRow("point only") << u"."_s << false << 0.0;
        // A comma is never taken as the decimal point, in any locale.
        QTest::newRow("comma as separator") << u"10,5"_s << false << 0.0;
        QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
        QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
        QTest::newRow("unit after the value") << u"7.5 x10^9/L"_s << false << 0.0;
        QTest::newRow("blank inside") << u"7 5"_s << false << 0.0;
        // Only spaces around the value are skipped; a tab makes it unreadable.
        QTest::newRow("tab around") << u"\t7.5"_s << false << 0.0;
        QTest::newRow("hexadecimal") << u"0x1A"_s << false << 0.0;
        QTest::newRow("infinity") << u"inf"_s << false << 0.0;
        QTest::newRow("not a number") << u"nan"_s << false << 0.0;
        // A value that overflows a double is refused rather than read as infinity.
        QTest::newRow("too large") << u"1e999"_s << false << 0.0;
        QTest::newRow("placeholder name") << u"WBC_min"_s << false << 0.0;
    }

    void toNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(double, value);
        // An empty optional means the text is not a number.
        const std::optional<double> number = cbc::toNumber(text);
        QCOMPARE(number.has_value(), converts);
        if (converts)
            QCOMPARE(*number, value);
    }

    // The analyzer writes a period; a workstation set to a comma locale must still read it.
    void periodWhateverTheLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // setlocale returns null when the German locale is not installed; the C locale then stays
        // as it was, and the test still checks Qt's default locale.
        const char *cLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        const std::optional<double> number = cbc::toNumber(u"10.01"_s);
        const QString flag = cbc::flagFor(u"10.01"_s, u"4.0"_s, u"10.0"_s);
        // Both locales are put back before any check, because a failing QCOMPARE returns from the
        // function and would leave them changed for the tests that follow.
        QLocale::setDefault(saved);
        if (cLocale)
            std::setlocale(LC_NUMERIC, "C");
        QVERIFY(number.has_value());
        QCOMPARE(*number, 10.01);
        QCOMPARE(flag, up);
        // Under the German locale the comma is still refused, so reading does not follow the
        // locale.
        QVERIFY(!cbc::toNumber(u"10,01"_s));
    }

    // The flag rule.
    void flag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("flag");
        // The bounds are inclusive: a value equal to either one gets no flag.
        QTest::newRow("on the upper bound") << u"10"_s << u"4"_s << u"10"_s << QString();
        QTest::newRow("on the lower bound") << u"4"_s << u"4"_s << u"10"_s << QString();
        QTest::newRow("above") << u"10.01"_s << u"4"_s << u"10"_s << up;
        QTest::newRow("below") << u"3.99"_s << u"4"_s << u"10"_s << down;
        QTest::newRow("inside") << u"7.5"_s << u"4"_s << u"10"_s << QString();
        QTest::newRow("blanks around the value") << u" 12 "_s << u"4"_s << u"10"_s << up;
        QTest::newRow("dashes") << u"----"_s << u"4"_s << u"10"_s << QString();
        QTest::newRow("empty value") << QString() << u"4"_s << u"10"_s << QString();
        // If any of the three texts is not a number there is no flag.
        QTest::newRow("empty lower bound") << u"1"_s << QString() << u"10"_s << QString();
        QTest::newRow("placeholder upper bound") << u"99"_s << u"4"_s << u"WBC_max"_s << QString();
        // With the bounds swapped the lower one is checked first: 5 is under 10 and gets ↓,
        // although it is above 4.
        QTest::newRow("inverted, between") << u"5"_s << u"10"_s << u"4"_s << down;
        QTest::newRow("inverted, above both") << u"12"_s << u"10"_s << u"4"_s << up;
        QTest::newRow("inverted, below both") << u"3"_s << u"10"_s << u"4"_s << down;
        QTest::newRow("exponent") << u"1.2e1"_s << u"4"_s << u"10"_s << up;
    }

    void flag()
    {
        QFETCH(QString, value);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, flag);
        const QString result = cbc::flagFor(value, lower, upper);
        QCOMPARE(result, flag);
        // No flag has to be a null QString, not an empty one, so that it is stored as no value.
        QCOMPARE(result.isNull(), flag.isEmpty()); // no flag is stored as no value
    }

    void initialBoundsAreNotNumbers()
    {
        const cbc::ReferenceBounds bounds;
        // Until loaded every position holds a name such as WBC_min, which toNumber refuses, so no
        // item is flagged.
        QCOMPARE(bounds.lower(0), u"WBC_min"_s);
        QCOMPARE(bounds.upper(0), u"WBC_max"_s);
        QCOMPARE(bounds.lower(1), u"LYM1_min"_s);
        QCOMPARE(bounds.upper(5), u"MON2_max"_s);
        QCOMPARE(bounds.lower(10), u"Label31"_s);
        QCOMPARE(bounds.upper(10), u"Label32"_s);
        QCOMPARE(bounds.lower(19), u"P_LCR_min"_s);
        for (int k = 0; k < cbc::kCatalogueSize; ++k) {
            QVERIFY(!cbc::toNumber(bounds.lower(k)));
            QVERIFY(!cbc::toNumber(bounds.upper(k)));
        }
    }

    void loadingIsByRowPosition_data()
    {
        QTest::addColumn<int>("rows");
        // The three counts fall around position 19, the last position the test reads.
        QTest::newRow("19 rows") << 19;
        QTest::newRow("20 rows") << 20;
        QTest::newRow("21 rows") << 21;
    }

    void loadingIsByRowPosition()
    {
        QFETCH(int, rows);
        QList<cbc::BoundRow> table;
        for (int k = 0; k < rows; ++k)
            table.append({QString::number(k), QString::number(100 + k)});
        cbc::ReferenceBounds bounds;
        bounds.load(table);
        QCOMPARE(bounds.lower(0), u"0"_s);
        QCOMPARE(bounds.upper(10), u"110"_s);
        // A position without a row keeps what it held.
        QCOMPARE(bounds.lower(19), rows >= 20 ? u"19"_s : u"P_LCR_min"_s);
        QCOMPARE(bounds.upper(19), rows >= 20 ? u"119"_s : u"P_LCR_max"_s);

        // A later load with fewer rows replaces only those.
        bounds.load({{u"3.5"_s, u"9.5"_s}});
        QCOMPARE(bounds.lower(0), u"3.5"_s);
        QCOMPARE(bounds.upper(1), u"101"_s);
    }

    // By code: blanks and case do not matter, the first of two rows with one code counts, a code
    // without a row keeps what it held.
    void loadingByCode()
    {
        cbc::ReferenceBounds bounds;
        // rbc lands at position 10 and P-LCR at 19; " WBC" wins position 0 over the later WBC, ESR
        // matches no position and is passed over without an error, and position 1 keeps its
        // placeholder.
        bounds.loadByCode({{u"rbc"_s, u"3.5"_s, u"5.5"_s},
                           {u" WBC"_s, u"4.0"_s, u"10.0"_s},
                           {u"WBC"_s, u"1.0"_s, u"2.0"_s},
                           {u"P-LCR"_s, u"13.0"_s, u"43.0"_s},
                           {u"ESR"_s, u"0"_s, u"20"_s}});
        QCOMPARE(bounds.lower(0), u"4.0"_s);
        QCOMPARE(bounds.upper(0), u"10.0"_s);
        QCOMPARE(bounds.lower(10), u"3.5"_s);
        QCOMPARE(bounds.upper(19), u"43.0"_s);
        QCOMPARE(bounds.lower(1), u"LYM1_min"_s);
    }

    // The range text stored with an item is the pair its flag came from, and a correction judged by
    // that text gets the flag the import would have given.
    void judgedRangeMatchesFlag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("range");
        // 4 and 10 equal the catalogue's 4.0 and 10.0 as numbers, so the catalogue text is kept
        // rather than one built from the typed bounds.
        QTest::newRow("usual bounds keep the catalogue text") << u"11.2"_s << u"4"_s << u"10"_s << up << u"4.0-10.0"_s;
        QTest::newRow("changed upper bound") << u"7.7"_s << u"4.0"_s << u"7.0"_s << up << u"4.0-7.0"_s;
        QTest::newRow("changed lower bound") << u"4.5"_s << u" 5.0 "_s << u"10.0"_s << down << u"5.0-10.0"_s;
        QTest::newRow("inside changed bounds") << u"6.0"_s << u"5.0"_s << u"7.0"_s << QString() << u"5.0-7.0"_s;
        // A bound that is not a number gives no flag and leaves the catalogue text as the range.
        QTest::newRow("bound not a number") << u"11.2"_s << u"WBC_min"_s << u"10.0"_s << QString() << u"4.0-10.0"_s;
        QTest::newRow("value not a number") << u"----"_s << u"4.0"_s << u"7.0"_s << QString() << u"4.0-7.0"_s;
    }

    void judgedRangeMatchesFlag()
    {
        QFETCH(QString, value);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, flag);
        QFETCH(QString, range);
        const cbc::Judgement judged = cbc::judgeItem(value, lower, upper, u"4.0-10.0"_s);
        QCOMPARE(judged.flag, flag);
        QCOMPARE(judged.range, range);
        // Checked only where the lower bound is a number: with the placeholder the flag is empty,
        // while 11.2 judged against the 4.0-10.0 catalogue range would be ↑.
        if (cbc::toNumber(lower))
            QCOMPARE(cbc::flagByRange(value, judged.range), flag);
    }

    void correctionIsJudgedByStoredRange_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("flag");
        QTest::newRow("corrected into the range") << u"9.5"_s << u"4.0-10.0"_s << QString();
        QTest::newRow("corrected above") << u"12"_s << u"4.0-10.0"_s << up;
        QTest::newRow("judged by the narrower stored range") << u"9.5"_s << u"4.0-7.0"_s << up;
        // A range with no numbers in it gives no flag.
        QTest::newRow("range without numbers") << u"9.5"_s << u"见备注"_s << QString();
        QTest::newRow("range with the unreadable-age note")
            << u"12"_s << u"4.0-10.0 (年龄无法识别，按通用范围判断)"_s << up;
    }

    void correctionIsJudgedByStoredRange()
    {
        QFETCH(QString, value);
        QFETCH(QString, range);
        QFETCH(QString, flag);
        QCOMPARE(cbc::flagByRange(value, range), flag);
    }
};

QTEST_APPLESS_MAIN(TestFlagging)
#include "test_flagging.moc"
