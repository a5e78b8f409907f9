/*
 * Checks text utilities the analyzer uses on received text. They split around the first occurrence
 * of a marker, split into lines on CR, LF or CR LF, test whether text is blank, and split a line
 * into fields by blanks, commas and quotes. Each slot fetches the rows of its `_data` table. The
 * comma-text rows pin down the exact fields produced at edges such as trailing commas, unclosed
 * quotes and NUL.
 */
#include "analyzer/texthelpers.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void getBeforeAndAfter_data()
    {
        QTest::addColumn<QString>("substr");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Both functions split at the first match only and drop the match itself.
        QTest::newRow("first of two") << u"KRZ"_s << u"abKRZcdKRZef"_s << u"ab"_s << u"cdKRZef"_s;
        // When the marker is absent both results are empty. Only textAfter tells that case apart
        // from a marker at the very start.
        QTest::newRow("absent") << u"KRZ"_s << u"abc"_s << QString() << QString();
        QTest::newRow("at the start") << u"KRZ"_s << u"KRZabc"_s << QString() << u"abc"_s;
        QTest::newRow("case matters") << u"KRZ"_s << u"abkrz"_s << QString() << QString();
        QTest::newRow("blank after the colon kept") << u"Data:"_s << u"Data: 2026-12-01"_s << QString()
                                                    << u" 2026-12-01"_s;
        QTest::newRow("backslash") << u"\\"_s << u"WBC 7.5 x\\n"_s << u"WBC 7.5 x"_s << u"n"_s;
    }

    void getBeforeAndAfter()
    {
        QFETCH(QString, substr);
        QFETCH(QString, text);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(cbc::textBefore(substr, text), before);
        QCOMPARE(cbc::textAfter(substr, text), after);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        // A break at the end closes the last line without opening an empty one, yet a lone break
        // still yields one empty line.
        QTest::newRow("break at the end opens no line") << u"a\r\n"_s << QStringList{u"a"_s};
        QTest::newRow("a lone break") << u"\r\n"_s << QStringList{QString()};
        QTest::newRow("CR, LF and CR LF") << u"a\rb\nc\r\nd"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // Only CR followed by LF is merged into one break. LF followed by CR gives an empty line
        // between.
        QTest::newRow("LF CR is two breaks") << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
        // The first CR stands alone and the CR LF after it is one break, so one empty line
        // results.
        QTest::newRow("CR then CR LF") << u"a\r\r\nb"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("no break") << u"abc"_s << QStringList{u"abc"_s};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(cbc::splitLines(text), lines);
    }

    void isBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        // Control characters count as blank along with spaces and tabs.
        QTest::newRow("blanks and controls") << u" \t\r\x01 "_s << true;
        QTest::newRow("NUL") << QString(QChar(0)) << true;
        QTest::newRow("a word") << u"  a "_s << false;
        // U+00A0 is not treated as blank.
        QTest::newRow("non-breaking space is text") << u"\u00a0"_s << false;
    }

    void isBlank()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(cbc::isBlank(text), blank);
    }

    // The comma-text rule.
    void commaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty text: no field") << QString() << QStringList();
        QTest::newRow("only blanks: no field") << u"   \t "_s << QStringList();
        QTest::newRow("blanks separate") << u"WBC     7.5   x10^9/L"_s << QStringList{u"WBC"_s, u"7.5"_s, u"x10^9/L"_s};
        QTest::newRow("comma separates") << u"WBC,7.5"_s << QStringList{u"WBC"_s, u"7.5"_s};
        QTest::newRow("blanks around a comma") << u"WBC , 7.5"_s << QStringList{u"WBC"_s, u"7.5"_s};
        QTest::newRow("leading controls skipped") << u"\x01\x1f ID: 12"_s << QStringList{u"ID:"_s, u"12"_s};
        // Every comma ends a field, so two in a row enclose an empty one.
        QTest::newRow("two commas enclose an empty field") << u"a,,b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("comma at the end adds an empty field") << u"a,"_s << QStringList{u"a"_s, QString()};
        // Unlike the row above, a blank after the last comma leaves no trailing empty field.
        QTest::newRow("comma and blank at the end: no field") << u"a, "_s << QStringList{u"a"_s};
        QTest::newRow("lone comma") << u","_s << QStringList{QString(), QString()};
        QTest::newRow("quoted keeps blanks") << u"x \"7 5\" y"_s << QStringList{u"x"_s, u"7 5"_s, u"y"_s};
        QTest::newRow("doubled quote inside") << u"\"a\"\"b\""_s << QStringList{u"a\"b"_s};
        // An unclosed quote takes the rest of the text as its field instead of failing.
        QTest::newRow("unclosed quote runs to the end") << u"x \"a b"_s << QStringList{u"x"_s, u"a b"_s};
        // A closing quote ends the field even with no blank or comma after it.
        QTest::newRow("field right after a closing quote") << u"\"a\"b"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("empty quoted field") << u"\"\",x"_s << QStringList{QString(), u"x"_s};
        // Splitting stops at NUL, and anything after it is ignored.
        QTest::newRow("NUL ends the text") << u"a b"_s + QChar(0) + u" c"_s << QStringList{u"a"_s, u"b"_s};
        // A colon is not a separator, so text joined to it stays one field.
        QTest::newRow("no blank after ID:") << u"ID:0012345"_s << QStringList{u"ID:0012345"_s};
        QTest::newRow("Chinese text") << u"白细胞 7.5"_s << QStringList{u"白细胞"_s, u"7.5"_s};
    }

    void commaText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QCOMPARE(cbc::splitCommaText(text), fields);
    }
};

QTEST_APPLESS_MAIN(TestTextHelpers)
#include "test_texthelpers.moc"
