/*
 * Tests the histogram functions on their own, with no data store. decodeHistogram turns a stored
 * text with backslash escapes into character codes, and decodedValueList and pointsFromValueList
 * convert such lists to and from space-separated text. histogramPoints and pointsPerColumn turn
 * values into chart points and thin them to what each pixel column shows, and histogramNumber
 * parses one number item. writeHistogramFiles stores three texts as files in a data folder.
 * Data-driven tests pair each input row with its expected output, and a German default locale is
 * set for the whole run so that any locale-dependent parsing would show.
 */
#include "common/datafolder.h"
#include "common/error.h"
#include "failingwrites.h"
#include "histogram/histogramfiles.h"
#include "histogram/histogrampoints.h"
#include "histogram/histogramtext.h"
#include "samplehistograms.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a string from UTF-16 code units, so a row can hold a character above 255 without writing
// it into the source.
QString chars(std::initializer_list<char16_t> codes)
{
    QString text;
    for (char16_t c : codes)
        text += QChar(c);
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

} // namespace

class TestHistogramDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A comma locale must change nothing: the numbers always use the period.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void decode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");

        QTest::newRow("empty") << QString() << QList<int>{};
        // "A" gives 65, the escape \0 gives 0, and the single character of code 200 keeps its own
        // code.
        QTest::newRow("plain, \\0, code 200") << u"A\\0"_s + QChar(200) << QList<int>{65, 0, 200};
        QTest::newRow("\\0 \\t \\n") << u"\\0\\t\\n"_s << QList<int>{0, 9, 10};
        QTest::newRow("\\a \\b \\v \\f \\r \\e") << u"\\a\\b\\v\\f\\r\\e"_s << QList<int>{7, 8, 11, 12, 13, 27};
        // The C++ literal holds 1, two backslashes and 2; the doubled backslash decodes to one 92.
        QTest::newRow("doubled backslash") << u"1\\\\2"_s << QList<int>{49, 92, 50};
        QTest::newRow("\\x4A") << u"\\x4A"_s << QList<int>{74};
        QTest::newRow("\\xff and \\x00") << u"\\xff\\x00"_s << QList<int>{255, 0};
        // \x takes exactly two hex digits: "\x4a4" gives 0x4a = 74 and then '4' = 52.
        QTest::newRow("\\x then more") << u"\\x4a4"_s << QList<int>{74, 52};
        // An escape the decoder does not know gives the letter itself: \q gives 113, and \N gives
        // the upper-case N.
        QTest::newRow("\\q") << u"\\q"_s << QList<int>{113};
        QTest::newRow("\\N upper case is the letter") << u"\\N\\T"_s << QList<int>{78, 84};
        // With fewer than two characters after \x, the escape gives the letter x (120) and then
        // whatever follows it.
        QTest::newRow("\\x at the end") << u"A\\x"_s << QList<int>{65, 120};
        QTest::newRow("\\x and one character") << u"\\xA"_s << QList<int>{120, 65};
        // A lone trailing backslash is dropped, here after the x it follows.
        QTest::newRow("\\x and a trailing backslash") << u"\\x\\"_s << QList<int>{120};
        QTest::newRow("trailing backslash") << u"AB\\"_s << QList<int>{65, 66};
        // CR and LF are kept as codes 13 and 10, not dropped.
        QTest::newRow("CR LF of a chunk boundary") << u"A\r\nB"_s << QList<int>{65, 13, 10, 66};
        QTest::newRow("above 255 keeps its code") << chars({0x4E2D}) << QList<int>{0x4E2D};
    }

    void decode()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, values);
        QCOMPARE(cbc::decodeHistogram(text), values);
    }

    void decodedValueListText()
    {
        // Values are joined by single spaces, "65 0 200"; an empty list gives an empty string.
        QCOMPARE(cbc::decodedValueList(cbc::decodeHistogram(u"A\\0"_s + QChar(200))), u"65 0 200"_s);
        QCOMPARE(cbc::decodedValueList({}), QString());
    }

    void badHexEscapeFails_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two letters") << u"AB\\xZZ"_s;
        QTest::newRow("second not hex") << u"\\x4G"_s;
        QTest::newRow("first not hex") << u"\\xG4"_s;
        // Two characters follow \x here but they are not both hex digits, so these throw, unlike
        // an \x with fewer than two characters left.
        QTest::newRow("blank") << u"\\x 1"_s;
        QTest::newRow("backslash") << u"\\x\\n"_s;
    }

    void badHexEscapeFails()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::decodeHistogram(text));
    }

    void pointCounts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pltWbcPoints");
        // All three texts are equal: PLT and WBC are cut to 513 points while RBC keeps one per
        // character, so 600 gives 513 and 10 gives 10.
        QTest::newRow("600 plain characters") << 600 << 513;
        QTest::newRow("513") << 513 << 513;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("none") << 0 << 0;
    }

    void pointCounts()
    {
        QFETCH(int, length);
        QFETCH(int, pltWbcPoints);
        QString text;
        for (int k = 0; k < length; ++k)
            text += QChar(char16_t(u'A' + k % 26));
        const cbc::HistogramPoints points = cbc::decodeHistograms({text, text, text}).points();
        QCOMPARE(points.plt.size(), pltWbcPoints);
        QCOMPARE(points.wbc.size(), pltWbcPoints);
        QCOMPARE(points.rbc.size(), length);
        if (length > 0) {
            QCOMPARE(points.rbc.first(), QPointF(0, 65));
            // Each point's x is its position and its y the character code: position length-1 holds
            // 'A' + (length-1) % 26.
            QCOMPARE(points.rbc.last(), QPointF(length - 1, u'A' + (length - 1) % 26));
            QCOMPARE(points.plt.last().x(), double(pltWbcPoints - 1));
        }
    }

    // A chart gets per pixel column the point that column shows: its highest value, and beyond the
    // axis only the first point, whatever the length of the list.
    void pointsPerColumn_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<qreal>("axisMax");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QPointF>>("shown");
        const QList<QPointF> few{{0, 1}, {1, 5}, {2, 3}, {900, 7}};
        // With no more points than columns, the list comes back as it is, even the point at x 900
        // beyond the axis.
        QTest::newRow("no more points than columns: unchanged") << few << 712.0 << 4 << few;
        // From six points over an axis to 6 in three columns, {1, 5}, {2, 3} and {4, 9} remain,
        // and {1, 5} and {4, 9} are the higher values of their pairs.
        QTest::newRow("highest of a column kept")
            << QList<QPointF>{{0, 1}, {1, 5}, {2, 3}, {3, 2}, {4, 9}, {5, 4}} << 6.0 << 3
            << QList<QPointF>{{1, 5}, {2, 3}, {4, 9}};
        // x 3 is the first point beyond the axis at 2 and stays, while the higher value 250 at x 4
        // is dropped.
        QTest::newRow("only the first point beyond the axis")
            << QList<QPointF>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 250}, {5, 6}} << 2.0 << 3
            << QList<QPointF>{{0, 1}, {1, 2}, {2, 3}, {3, 4}};
        // Of the points before x 0, only the last one, {-2, 9}, stays.
        QTest::newRow("last point before the axis")
            << QList<QPointF>{{-3, 8}, {-2, 9}, {0, 1}, {1, 2}, {2, 3}} << 2.0 << 2
            << QList<QPointF>{{-2, 9}, {0, 1}, {2, 3}};
    }
    void pointsPerColumn()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(qreal, axisMax);
        QFETCH(int, columns);
        QFETCH(QList<QPointF>, shown);
        QCOMPARE(cbc::pointsPerColumn(points, axisMax, columns), shown);
    }

    void millionValuesDrawOnlyWhatTheAxisHolds()
    {
        // The RBC axis runs to 712: with a column per position every value on the axis stays, exactly,
        // and of the million only the first one beyond it.
        const QList<QPointF> all = cbc::histogramPoints(QList<int>(1'000'000, 7));
        // 713 columns for an axis running to 712 give one column per position 0 to 712, so all 713
        // points stay, plus the single point at 713 beyond the axis: 714 in total.
        const QList<QPointF> shown = cbc::pointsPerColumn(all, 712, 713);
        QCOMPARE(shown.size(), 714);
        QCOMPARE(shown.mid(0, 713), all.mid(0, 713));
        QCOMPARE(shown.last(), QPointF(713, 7));
        // The input list itself is left whole.
        QCOMPARE(all.size(), 1'000'000);
    }

    void decodesInItsOwnField()
    {
        // Each text goes to its own list, and the sample's values survive their escapes.
        const cbc::DecodedHistograms decoded = cbc::decodeHistograms(sample::texts());
        QCOMPARE(decoded.rbc, sample::rbcValues());
        QCOMPARE(decoded.plt, sample::pltValues());
        QCOMPARE(decoded.wbc, sample::wbcValues());
    }

    void number_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("number");

        // Numbers take the period whatever the default locale, with an optional sign and exponent;
        // commas, blanks, hex and an overflowing exponent do not convert.
        QTest::newRow("whole") << u"12"_s << true << 12.0;
        QTest::newRow("negative with period") << u"-3.5"_s << true << -3.5;
        QTest::newRow("plus sign") << u"+4"_s << true << 4.0;
        QTest::newRow("leading period") << u".5"_s << true << 0.5;
        QTest::newRow("trailing period") << u"5."_s << true << 5.0;
        QTest::newRow("exponent") << u"1e3"_s << true << 1000.0;
        QTest::newRow("signed exponent") << u"2.5E-1"_s << true << 0.25;
        QTest::newRow("comma") << u"1,5"_s << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("period only") << u"."_s << false << 0.0;
        QTest::newRow("sign only") << u"-"_s << false << 0.0;
        QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
        QTest::newRow("exponent only") << u"e5"_s << false << 0.0;
        QTest::newRow("two periods") << u"1.2.3"_s << false << 0.0;
        QTest::newRow("leading blank") << u" 1"_s << false << 0.0;
        QTest::newRow("trailing blank") << u"1 "_s << false << 0.0;
        QTest::newRow("hex") << u"0x10"_s << false << 0.0;
        QTest::newRow("grouping") << u"1.000,5"_s << false << 0.0;
        QTest::newRow("overflow") << u"1e999"_s << false << 0.0;
    }

    void number()
    {
        QFETCH(QString, item);
        QFETCH(bool, converts);
        QFETCH(double, number);
        // An item that does not convert gives an empty optional, never a zero.
        const std::optional<double> result = cbc::histogramNumber(item);
        QCOMPARE(result.has_value(), converts);
        if (converts)
            QCOMPARE(*result, number);
    }

    void valueListReadsBackToTheSamePoints()
    {
        const QList<int> values = sample::wbcValues();
        // Writing the values as text and reading them back gives the same points as drawing the
        // values directly, with the same point limit.
        QCOMPARE(cbc::pointsFromValueList(cbc::decodedValueList(values), cbc::kPltWbcPointCount),
                 cbc::histogramPoints(values, cbc::kPltWbcPointCount));
        // An item that does not convert is skipped; the others keep their positions.
        QCOMPARE(cbc::pointsFromValueList(u"1 x 3"_s), (QList<QPointF>{{0, 1}, {2, 3}}));
        QCOMPARE(cbc::pointsFromValueList(QString()), QList<QPointF>{});
    }

    void filesHoldTheTextsBytes()
    {
        QTemporaryDir dir;
        const cbc::DataFolder folder(dir.path());
        folder.createFolders();

        QString every;
        QByteArray everyByte;
        // Each code from 0 to 255 in the text must come out as that one byte in the file.
        for (int code = 0; code < 256; ++code) {
            every += QChar(char16_t(code));
            everyByte += char(code);
        }
        // plt.txt already holds other bytes, so the empty PLT text shows that the file is
        // truncated, not left as it was.
        QFile old(folder.histogramText(u"plt.txt"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("left over from before"); // an old file is emptied
        old.close();

        // The texts are given in RBC, PLT, WBC order, and escapes are written as stored: rbc.txt
        // keeps the backslash and 0, not a zero byte.
        cbc::writeHistogramFiles(folder, {u"\\0R\r\n"_s, QString(), every});
        QCOMPARE(readAll(folder.histogramText(u"wbc.txt"_s)), everyByte);
        QCOMPARE(readAll(folder.histogramText(u"plt.txt"_s)), QByteArray());
        QCOMPARE(readAll(folder.histogramText(u"rbc.txt"_s)), QByteArray("\\0R\r\n"));
    }

    void fileFailsWithoutItsFolder()
    {
        QTemporaryDir dir;
        // createFolders is not called, so the folder the files go into is missing and the write
        // throws cbc::Error.
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::writeHistogramFiles(cbc::DataFolder(dir.path()), {u"a"_s, u"b"_s, u"c"_s}));
    }

    // A failed write is reported with the file and the system's reason, and leaves the file as it was.
    void aFailedWriteSaysWhy_data() { failingwrites::addRows(); }
    void aFailedWriteSaysWhy()
    {
        QFETCH(failingwrites::Fault, fault);
        QTemporaryDir dir;
        const cbc::DataFolder folder(dir.path());
        folder.createFolders();
        const QString path = folder.histogramText(u"wbc.txt"_s);
        // The fault is tied to wbc.txt and kept in scope across the write; afterwards it reports
        // whether the file was left unchanged.
        const failingwrites::FaultAt at(fault, path);
        try {
            // The text is longer than the earlier content, so a partly done write would show as a
            // changed file.
            const QString longer = u"a text longer than the earlier one"_s;
            cbc::writeHistogramFiles(folder, {longer, longer, longer});
            QFAIL("a failed write was reported as done");
        } catch (const cbc::Error &e) {
            // The message must name the path in native separators and hold the system's reason for
            // the fault.
            QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
            QVERIFY2(e.text().contains(failingwrites::reasonOf(fault)), qPrintable(e.text()));
        }
        QVERIFY(at.leftAsItWas());
    }
};

// The GUI-less main is enough here, since only lists, text and files are tested, never charts.
QTEST_GUILESS_MAIN(TestHistogramDecoding)
#include "test_histogramdecoding.moc"
