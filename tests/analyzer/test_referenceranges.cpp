/*
 * Exercises the reference-range logic of the analyzer. It parses patient ages and table age limits
 * into days, picks the most specific row of a range table for a code, sex and age, and turns that
 * choice plus per-code bounds into the flag and range text a result is judged by. It also reads
 * and writes range tables as CSV, refusing bad lines with a line number. Most slots are
 * data-driven: each `_data` slot fills rows that the slot of the same name fetches and checks one
 * at a time. The shared hemoglobinRanges() table has overlapping age spans, so span edges and
 * tie-breaking can be checked against fixed row indexes.
 */
#include "analyzer/bounds.h"
#include "analyzer/catalogue.h"
#include "analyzer/patientage.h"
#include "analyzer/rangecsv.h"
#include "analyzer/rangetablecheck.h"
#include "analyzer/referenceranges.h"
#include "common/error.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::ReferenceRange;

// Lets std::optional<double> be a QTest data column. An empty optional is the expected result for
// text that gives no age.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// These are the analyzer's own day counts, so expected values such as 35 * year match its
// conversion exactly.
constexpr double year = cbc::kDaysPerYear;
constexpr double month = cbc::kDaysPerMonth;

// A small table of hemoglobin ranges: newborns, infants, children, men and women, and one for anyone.
QList<ReferenceRange> hemoglobinRanges()
{
    // Fields in order are code, sex, age from, age to, low, high, critical low and critical high,
    // and an empty field means no limit. Row order matters, because mostSpecificRange_data names
    // rows by their index. Rows 4 and 5 both begin at 28d, but row 4 ends earlier.
    return {
        {u"HGB"_s, {}, {}, {}, u"110"_s, u"170"_s, u"50"_s, u"200"_s},          // 0: anyone
        {u"HGB"_s, u"男"_s, u"18y"_s, {}, u"130"_s, u"175"_s, u"60"_s, u"200"_s}, // 1: men
        {u"HGB"_s, u"女"_s, u"18y"_s, {}, u"115"_s, u"150"_s, u"60"_s, u"200"_s}, // 2: women
        {u"HGB"_s, {}, {}, u"28d"_s, u"170"_s, u"200"_s, {}, {}},                 // 3: newborns
        {u"HGB"_s, {}, u"28d"_s, u"6m"_s, u"97"_s, u"183"_s, {}, {}},             // 4: infants
        {u"HGB"_s, {}, u"28d"_s, u"18y"_s, u"100"_s, u"160"_s, {}, {}},           // 5: children, wider
        {u"WBC"_s, u"男"_s, {}, {}, u"3.5"_s, u"9.5"_s, {}, {}},                  // 6: another code
    };
}

} // namespace

class TestReferenceRanges : public QObject
{
    Q_OBJECT

private slots:
    // A bare number counts as years. Units may be combined only in years, months, days order and
    // each only once. Any other text gives an empty optional rather than zero.
    void ageInDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("days");
        QTest::newRow("bare number is years") << u"35"_s << std::optional<double>(35 * year);
        QTest::newRow("years") << u"35岁"_s << std::optional<double>(35 * year);
        QTest::newRow("blanks") << u" 35 岁 "_s << std::optional<double>(35 * year);
        QTest::newRow("months") << u"3个月"_s << std::optional<double>(3 * month);
        QTest::newRow("months short") << u"3月"_s << std::optional<double>(3 * month);
        QTest::newRow("days") << u"10天"_s << std::optional<double>(10.0);
        QTest::newRow("years and months") << u"1岁2个月"_s << std::optional<double>(year + 2 * month);
        QTest::newRow("months and days") << u"2个月10天"_s << std::optional<double>(2 * month + 10);
        // This row holds only while the year is exactly twelve of the months used above.
        QTest::newRow("twelve months is a year") << u"12个月"_s << std::optional<double>(year);
        // A null age gives no value, which mostSpecificRange then handles as an unknown age.
        QTest::newRow("empty") << QString() << std::optional<double>();
        QTest::newRow("words") << u"成人"_s << std::optional<double>();
        QTest::newRow("negative") << u"-5"_s << std::optional<double>();
        QTest::newRow("unit without number") << u"岁"_s << std::optional<double>();
        QTest::newRow("units out of order") << u"2个月1岁"_s << std::optional<double>();
        QTest::newRow("unit twice") << u"1岁1岁"_s << std::optional<double>();
        QTest::newRow("number after unit") << u"35岁5"_s << std::optional<double>();
        QTest::newRow("two points") << u"3.5.1"_s << std::optional<double>();
    }

    void ageInDays()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, days);
        QCOMPARE(cbc::ageInDays(text), days);
    }

    // The table's limit notation is a number with a d, m or y suffix in either case. Unlike
    // ageInDays, a bare number is refused here. An empty limit also comes back as an empty
    // optional, meaning no limit.
    void ageLimitInDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("days");
        QTest::newRow("days") << u"28d"_s << std::optional<double>(28.0);
        QTest::newRow("months") << u"6m"_s << std::optional<double>(6 * month);
        QTest::newRow("years") << u"18y"_s << std::optional<double>(18 * year);
        QTest::newRow("upper case") << u"18Y"_s << std::optional<double>(18 * year);
        QTest::newRow("empty is no limit") << QString() << std::optional<double>();
        QTest::newRow("no unit") << u"18"_s << std::optional<double>();
        QTest::newRow("other unit") << u"18w"_s << std::optional<double>();
        QTest::newRow("Chinese unit") << u"18岁"_s << std::optional<double>();
        QTest::newRow("negative") << u"-1y"_s << std::optional<double>();
    }

    void ageLimitInDays()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, days);
        QCOMPARE(cbc::ageLimitInDays(text), days);
    }

    // Which row of hemoglobinRanges() applies; -1 for none.
    void mostSpecificRange_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<int>("row");
        QTest::newRow("man") << u"HGB"_s << u"男"_s << u"35"_s << 1;
        QTest::newRow("woman") << u"HGB"_s << u"女"_s << u"35岁"_s << 2;
        // An empty sex, or one matching neither sex in the table, can only use rows with no sex.
        // For an adult that is row 0.
        QTest::newRow("adult of unknown sex") << u"HGB"_s << QString() << u"35"_s << 0;
        QTest::newRow("adult of unreadable sex") << u"HGB"_s << u"未知"_s << u"35"_s << 0;
        QTest::newRow("newborn") << u"HGB"_s << u"男"_s << u"10天"_s << 3;
        // Spans include their start and exclude their end: day 27 is inside row 3, which runs up
        // to 28d, and day 28 starts row 4.
        QTest::newRow("day 27 is a newborn") << u"HGB"_s << u"女"_s << u"27天"_s << 3;
        QTest::newRow("from 28 days includes day 28") << u"HGB"_s << u"女"_s << u"28天"_s << 4;
        // At 3 months both row 4 (28d to 6m) and row 5 (28d to 18y) apply, and the shorter span of
        // row 4 is chosen.
        QTest::newRow("narrower span wins") << u"HGB"_s << u"男"_s << u"3个月"_s << 4;
        // At exactly 6 months row 4 no longer applies, leaving only row 5.
        QTest::newRow("up to 6 months excludes 6 months") << u"HGB"_s << u"男"_s << u"6个月"_s << 5;
        QTest::newRow("child") << u"HGB"_s << u"女"_s << u"1岁2个月"_s << 5;
        QTest::newRow("18 years is an adult") << u"HGB"_s << u"男"_s << u"18"_s << 1;
        // An unreadable age matches only rows with no age limits. It gets row 0 even for a man,
        // because row 1 has a lower age limit.
        QTest::newRow("unreadable age: any age only") << u"HGB"_s << u"男"_s << u"成人"_s << 0;
        QTest::newRow("missing age: any age only") << u"HGB"_s << u"女"_s << QString() << 0;
        QTest::newRow("code compared without blanks or case") << u" hgb"_s << u"男"_s << u"35"_s << 1;
        // WBC has only a men's row, and a sex-specific row never serves the other sex, so nothing
        // matches.
        QTest::newRow("sex-specific row only, other sex") << u"WBC"_s << u"女"_s << u"35"_s << -1;
        // Row 6 has no age limits, so it still matches when the age can't be read.
        QTest::newRow("sex-specific row, no age limit") << u"WBC"_s << u"男"_s << u"成人"_s << 6;
        QTest::newRow("no row for the code") << u"PLT"_s << u"男"_s << u"35"_s << -1;
    }

    void mostSpecificRange()
    {
        QFETCH(QString, code);
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(int, row);
        const QList<ReferenceRange> ranges = hemoglobinRanges();
        // The age goes through ageInDays first, so the parsed text is what reaches the selection.
        // A match is compared field by field with the expected row.
        const std::optional<ReferenceRange> found = cbc::mostSpecificRange(ranges, code, sex, cbc::ageInDays(age));
        QCOMPARE(found.has_value(), row >= 0);
        if (row >= 0)
            QCOMPARE(*found, ranges[row]);
    }

    void earlierRowWinsATie()
    {
        // Both rows are equally specific: same code, no sex, no age limits.
        const QList<ReferenceRange> ranges{{u"PLT"_s, {}, {}, {}, u"125"_s, u"350"_s, {}, {}},
                                           {u"PLT"_s, {}, {}, {}, u"100"_s, u"300"_s, {}, {}}};
        // The first of the tied rows must win; its low of 125 identifies it.
        QCOMPARE(cbc::mostSpecificRange(ranges, u"PLT"_s, u"男"_s, 100.0)->low, u"125"_s);
    }

    // Position 8 is HGB (110.0-170.0 in the catalogue); mb's bounds here are 100 and 180.
    void judgingBounds_data()
    {
        // Each row gives a range table (possibly empty), the patient's sex and age, and a result
        // value. It expects the flag from judgedFlag and the range text the bounds carry.
        QTest::addColumn<QList<ReferenceRange>>("ranges");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("rangeText");
        const QList<ReferenceRange> none;
        const QList<ReferenceRange> table = hemoglobinRanges();
        // This note follows the range text whenever the table was used but the age could not be
        // read or was missing.
        const QString note = u" ("_s + cbc::unreadableAgeNote() + u')';
        // mb's 100-180 differ from the catalogue's 110.0-170.0: the range printed is the pair that judged.
        QTest::newRow("no table: mb and its pair as the range") << none << u"男"_s << u"35"_s << u"125"_s << QString() << u"100-180"_s;
        // With no table, mb's pair judges: 99 lies below its low of 100, giving a single down
        // arrow.
        QTest::newRow("no table, mb bound") << none << u"男"_s << u"35"_s << u"99"_s << u"↓"_s << u"100-180"_s;
        // Without a table the age plays no part, so no note is added even when the age is
        // unreadable.
        QTest::newRow("no table, unreadable age: no note") << none << u"男"_s << u"成人"_s << u"125"_s << QString() << u"100-180"_s;
        // 125 is below the men's low of 130 but inside the women's 115 to 150, so the same value
        // is flagged differently by sex.
        QTest::newRow("125 is low for a man") << table << u"男"_s << u"35"_s << u"125"_s << u"↓"_s << u"130-175"_s;
        QTest::newRow("125 is normal for a woman") << table << u"女"_s << u"35"_s << u"125"_s << QString() << u"115-150"_s;
        QTest::newRow("normal for a newborn") << table << u"女"_s << u"10天"_s << u"190"_s << QString() << u"170-200"_s;
        // 50 lies below the critical low of 60, giving the double arrow.
        QTest::newRow("critical low") << table << u"男"_s << u"35"_s << u"50"_s << u"↓↓"_s << u"130-175"_s;
        // The critical bound itself is not critical: exactly 60 is only low.
        QTest::newRow("on the critical bound: not critical") << table << u"男"_s << u"35"_s << u"60"_s << u"↓"_s << u"130-175"_s;
        QTest::newRow("critical high") << table << u"女"_s << u"40"_s << u"201"_s << u"↑↑"_s << u"115-150"_s;
        // Row 4 has no critical bounds, so even 20 is flagged only as low.
        QTest::newRow("no critical bounds") << table << u"男"_s << u"3个月"_s << u"20"_s << u"↓"_s << u"97-183"_s;
        // An unreadable age falls back to row 0's 110 to 170, and the note records that the age
        // was not used.
        QTest::newRow("unreadable age said") << table << u"男"_s << u"成人"_s << u"125"_s << QString() << u"110-170"_s + note;
        // A missing age also falls back to row 0, and 105 is below its 110.
        QTest::newRow("missing age said") << table << u"男"_s << QString() << u"105"_s << u"↓"_s << u"110-170"_s + note;
        // A value that isn't a number gets no flag, but the range is still chosen and printed.
        QTest::newRow("value not a number") << table << u"男"_s << u"35"_s << u"----"_s << QString() << u"130-175"_s;
    }

    void judgingBounds()
    {
        QFETCH(QList<ReferenceRange>, ranges);
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QString, value);
        QFETCH(QString, flag);
        QFETCH(QString, rangeText);
        cbc::ReferenceBounds mb;
        QList<cbc::ParameterBound> rows{{u"HGB"_s, u"100"_s, u"180"_s}};
        // mb holds only this HGB pair, so a range text of 100-180 can only have come from mb.
        mb.loadByCode(rows);
        constexpr int hgb = 7;
        // Guards the fixed index: if the catalogue is reordered, this check fails before anything
        // is judged with the wrong parameter.
        QCOMPARE(cbc::catalogue()[hgb].code, u"HGB"_s);
        const cbc::JudgingBounds bounds = cbc::judgingBounds(mb, ranges, hgb, {sex, age});
        QCOMPARE(cbc::judgedFlag(value, bounds), flag);
        QCOMPARE(bounds.rangeText, rangeText);
        // Only the two-character flags (the double arrows) are critical. isCriticalFlag must agree
        // with that on every row, including the empty flag.
        QCOMPARE(cbc::isCriticalFlag(flag), flag.size() == 2);
    }

    void csvRoundTrip()
    {
        // Besides empty fields and non-ASCII sex values, the round trip covers a code containing a
        // hyphen.
        QList<ReferenceRange> ranges = hemoglobinRanges();
        ranges.append({u"P-LCR"_s, {}, {}, {}, u"13.0"_s, u"43.0"_s, {}, {}});
        QCOMPARE(cbc::rangesFromCsv(cbc::rangesToCsv(ranges)), ranges);
        // Even an empty table writes the header, which rangesFromCsv insists on when reading.
        QVERIFY(cbc::rangesToCsv({}).startsWith("code,sex,age_from,age_to,low,high,critical_low,critical_high\n"));
    }

    // The example file a clinic may import is itself a sound table.
    void theExampleFileImports()
    {
        // The path comes from a CBCDESK_RESOURCES macro given at build time. rangesFromCsv throws
        // cbc::Error on any bad line, so a parse that returns here means every line passed.
        QFile file(QStringLiteral(CBCDESK_RESOURCES "/reference-ranges-example.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<ReferenceRange> ranges = cbc::rangesFromCsv(file.readAll());
        QVERIFY(ranges.size() >= 10);
        // The women's adult hemoglobin row in the example file must begin at 115.
        const std::optional<ReferenceRange> woman = cbc::mostSpecificRange(ranges, u"HGB"_s, u"女"_s, cbc::ageInDays(u"35"_s));
        QCOMPARE(woman->low, u"115"_s);
    }

    void csvReadsCommentsQuotesAndBom()
    {
        // The input has a leading UTF-8 byte order mark, CR LF line ends, a blank line and a ninth
        // source column. That column holds a quoted comma and doubled quotes. The mark and the
        // blank line must be skipped and the extra column accepted. Its text is not kept, since
        // the parsed row equals an eight-field range.
        const QByteArray csv = "\xEF\xBB\xBF"
                               "code,sex,age_from,age_to,low,high,critical_low,critical_high,source\r\n"
                               "WBC,,28d,6m,5.0,12.0,,,\"WS/T 779, table 1\"\r\n"
                               "\r\n"
                               "HGB,男,18y,,130,175,,,\"a \"\"quoted\"\" note\"\r\n";
        const QList<ReferenceRange> ranges = cbc::rangesFromCsv(csv);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[0], (ReferenceRange{u"WBC"_s, {}, u"28d"_s, u"6m"_s, u"5.0"_s, u"12.0"_s, {}, {}}));
        QCOMPARE(ranges[1].sex, u"男"_s);
    }

    // Every kind of bad line is refused naming its line and the reason; nothing is returned.
    void csvRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown code") << QByteArray("WBC,,,,4,10,,\nFOO,,,,1,2,,\n") << u"第 3 行：项目代码“FOO”"_s;
        QTest::newRow("bad sex") << QByteArray("WBC,M,,,4,10,,\n") << u"第 2 行：性别“M”"_s;
        QTest::newRow("age without unit") << QByteArray("WBC,,18,,4,10,,\n") << u"第 2 行：起始年龄“18”"_s;
        QTest::newRow("span ends before it begins") << QByteArray("WBC,,1y,28d,4,10,,\n") << u"第 2 行：起始年龄 1y 不小于截止年龄 28d"_s;
        QTest::newRow("bound not a number") << QByteArray("WBC,,,,four,10,,\n") << u"第 2 行：下限“four”不是数字"_s;
        QTest::newRow("bound missing") << QByteArray("WBC,,,,4,,,\n") << u"第 2 行：缺少上限"_s;
        QTest::newRow("lower not below upper") << QByteArray("WBC,,,,10,4,,\n") << u"第 2 行：下限 10 不小于上限 4"_s;
        QTest::newRow("equal bounds") << QByteArray("WBC,,,,4,4,,\n") << u"第 2 行：下限 4 不小于上限 4"_s;
        QTest::newRow("critical low inside") << QByteArray("WBC,,,,4,10,5,\n") << u"第 2 行：危急下限 5 不低于下限 4"_s;
        // The critical high must lie strictly above the upper bound, so 10 against an upper of 10
        // is refused.
        QTest::newRow("critical high inside") << QByteArray("WBC,,,,4,10,1,10\n") << u"第 2 行：危急上限 10 不高于上限 10"_s;
        QTest::newRow("critical not a number") << QByteArray("WBC,,,,4,10,x,\n") << u"第 2 行：危急下限“x”不是数字"_s;
        // All eight columns are needed even when the last ones are empty.
        QTest::newRow("too few columns") << QByteArray("WBC,,,,4,10\n") << u"第 2 行：应有 8 列，只有 6 列"_s;
        QTest::newRow("overlapping spans") << QByteArray("WBC,男,,18y,4,10,,\nWBC,女,,18y,4,10,,\n\nWBC,男,12y,,4,10,,\n")
                                           << u"第 5 行：年龄段与前面 WBC 男 0～18y 的一行交叉"_s;
        // Identical spans clash even when their bounds differ.
        QTest::newRow("same span twice") << QByteArray("WBC,,,,4,10,,\nWBC,,,,4,11,,\n") << u"第 3 行：年龄段与前面"_s;
        // Rows with no sex clash when their spans cross: 28d to 1y and 6m to 2y share 6m to 1y.
        QTest::newRow("crossing spans, either sex")
            << QByteArray("WBC,,28d,1y,4,10,,\nWBC,,6m,2y,4,10,,\n") << u"第 3 行：年龄段与前面 WBC 不限性别 28d～1y"_s;
        // A quote opened in the last field runs to the end of the file, and the message is checked
        // without a line number.
        QTest::newRow("open quote") << QByteArray("WBC,,,,4,10,,\"x\n") << u"引号没有结束"_s;
    }

    void csvRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        try {
            // Reaching QFAIL means rangesFromCsv returned instead of throwing, that is, it
            // accepted the file.
            cbc::rangesFromCsv("code,sex,age_from,age_to,low,high,critical_low,critical_high\n" + body);
            QFAIL("a bad file was taken");
        } catch (const cbc::Error &error) {
            // Only the start of each message is fixed, checked with contains. On failure the whole
            // error text is printed.
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
    }

    void csvRefusesWrongHeaderAndEncoding_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        // Empty input gets its own message instead of a header complaint.
        QTest::newRow("empty") << QByteArray() << u"文件是空的"_s;
        QTest::newRow("no header") << QByteArray("WBC,,,,4,10,,\n") << u"第 1 行：标题行应为"_s;
        // The header must match in name and order, so two swapped column names are refused.
        QTest::newRow("columns swapped") << QByteArray("sex,code,age_from,age_to,low,high,critical_low,critical_high\n")
                                         << u"第 1 行：标题行应为"_s;
        // The sex field holds bytes that are not valid UTF-8, and the message must mention the
        // encoding.
        QTest::newRow("not UTF-8") << QByteArray("code,sex,age_from,age_to,low,high,critical_low,critical_high\nWBC,\xC4\xD0,,,4,10,,\n")
                                   << u"UTF-8"_s;
    }

    void csvRefusesWrongHeaderAndEncoding()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        try {
            cbc::rangesFromCsv(csv);
            QFAIL("a bad file was taken");
        } catch (const cbc::Error &error) {
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestReferenceRanges)
#include "test_referenceranges.moc"
