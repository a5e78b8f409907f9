/*
 * Tests the Westgard evaluation over a sequence of control results. evaluateWestgard returns one
 * list of broken rules per result, in input order, and ruleNames joins a list with 、 in the order
 * the rules are reported. Sequences are written as day/level/value tokens with target mean 0 and
 * SD 1, so each value is its own z-score. The cases fix the limits (a value exactly on 2 or 3 SD
 * is not beyond them), which rules look across levels on the same day, and what breaks a run.
 */
#include "qc/westgard.h"

#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using cbc::ControlResult;
using cbc::WestgardRule;

namespace {

// "day/level/z ..." with the target mean 0 and SD 1, so that each value is its z-score.
QList<ControlResult> results(const QString &sequence)
{
    QList<ControlResult> list;
    for (const QString &token : sequence.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = token.split(u'/');
        // Day 1 maps to the first day of the series and each later day adds one; the last two
        // fields are the mean 0 and the SD 1, and a malformed token would index past the split
        // parts.
        list.append({QDate(2026, 12, 1).addDays(parts[0].toInt() - 1), parts[1], parts[2].toDouble(), 0.0, 1.0});
    }
    return list;
}

// Fills %1 with firstDay, firstDay + 1 and so on; arg replaces every %1 in the token, so
// "%1/A/-0.4 %1/B/-0.6" over 5 days gives ten results, two per day.
QString repeated(const QString &token, int days, int firstDay = 1)
{
    QStringList tokens;
    for (int d = 0; d < days; ++d)
        tokens << token.arg(firstDay + d);
    return tokens.join(u' ');
}

} // namespace

class TestWestgard : public QObject
{
    Q_OBJECT

private slots:
    // The rules the last result of a textbook sequence breaks.
    void rulesOfLastResult_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("rules");
        QTest::newRow("within 2 SD") << u"1/A/1.9"_s << u""_s;
        // The comparison is strict: -2.0 lies on the limit, not past it, so not even 1-2s is
        // reported.
        QTest::newRow("exactly 2 SD is not beyond") << u"1/A/-2.0"_s << u""_s;
        QTest::newRow("1-2s warning alone") << u"1/A/2.5"_s << u"1-2s"_s;
        QTest::newRow("exactly 3 SD only warns") << u"1/A/3.0"_s << u"1-2s"_s;
        QTest::newRow("1-3s above") << u"1/A/3.2"_s << u"1-3s、1-2s"_s;
        QTest::newRow("1-3s below") << u"1/A/-3.5"_s << u"1-3s、1-2s"_s;
        QTest::newRow("2-2s in a row, one level") << u"1/A/2.3 2/A/2.4"_s << u"1-2s、2-2s"_s;
        QTest::newRow("2-2s below") << u"1/A/-2.3 2/A/-2.1"_s << u"1-2s、2-2s"_s;
        QTest::newRow("2-2s needs the same side") << u"1/A/2.3 2/A/-2.4"_s << u"1-2s"_s;
        QTest::newRow("2-2s broken by a result in limits") << u"1/A/2.3 2/A/0.5 3/A/2.2"_s << u"1-2s"_s;
        // The B result between the two A results does not break level A's run of two beyond +2 SD.
        QTest::newRow("2-2s of a level past another level's run")
            << u"1/A/2.3 1/B/0.1 2/A/2.4"_s << u"1-2s、2-2s"_s;
        QTest::newRow("2-2s across two levels the same day") << u"1/A/2.3 1/B/2.1"_s << u"1-2s、2-2s"_s;
        QTest::newRow("two levels on different days are no 2-2s") << u"1/A/2.3 2/B/2.1"_s << u"1-2s"_s;
        QTest::newRow("R-4s across two levels the same day") << u"1/A/2.5 1/B/-2.2"_s << u"1-2s、R-4s"_s;
        QTest::newRow("R-4s needs the same day") << u"1/A/2.5 2/B/-2.2"_s << u"1-2s"_s;
        QTest::newRow("R-4s with 1-3s") << u"1/A/-2.1 1/C/3.4"_s << u"1-3s、1-2s、R-4s"_s;
        QTest::newRow("4-1s in one level") << u"1/A/1.2 2/A/1.5 3/A/1.1 4/A/1.8"_s << u"4-1s"_s;
        QTest::newRow("4-1s below") << u"1/A/-1.2 2/A/-1.5 3/A/-1.1 4/A/-1.8"_s << u"4-1s"_s;
        QTest::newRow("4-1s across two levels") << u"1/A/1.2 1/B/1.5 2/A/1.1 2/B/1.8"_s << u"4-1s"_s;
        QTest::newRow("4-1s of a level between another's")
            << u"1/A/1.2 1/B/-0.5 2/A/1.5 2/B/0.2 3/A/1.1 4/A/1.8"_s << u"4-1s"_s;
        // The first value, 0.9, is within 1 SD, so only three results stand beyond it and no run
        // of four forms.
        QTest::newRow("three beyond 1 SD are not 4-1s") << u"1/A/0.9 2/A/1.5 3/A/1.1 4/A/1.8"_s << u""_s;
        QTest::newRow("4-1s needs one side") << u"1/A/-1.2 2/A/1.5 3/A/1.1 4/A/1.8"_s << u""_s;
        QTest::newRow("10-x in one level") << repeated(u"%1/A/0.5"_s, 10) << u"10-x"_s;
        QTest::newRow("nine on one side are not 10-x") << repeated(u"%1/A/0.5"_s, 9) << u""_s;
        QTest::newRow("10-x across two levels")
            << repeated(u"%1/A/-0.4 %1/B/-0.6"_s, 5) << u"10-x"_s;
        // The zero on day 6 leaves five results on one side before it and nine after, so no ten in
        // a row lie on one side.
        QTest::newRow("a result on the mean breaks 10-x")
            << repeated(u"%1/A/0.5"_s, 5) + u" 6/A/0 "_s + repeated(u"%1/A/0.5"_s, 9, 7) << u""_s;
    }

    void rulesOfLastResult()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, rules);
        const QList<QList<WestgardRule>> findings = cbc::evaluateWestgard(results(sequence));
        // One finding list per input result; results() is called a second time only to count the
        // tokens.
        QCOMPARE(findings.size(), results(sequence).size());
        QCOMPARE(cbc::ruleNames(findings.last()), rules);
    }

    // The rule is named on the result that completes it; the results before keep their own findings.
    void earlierResultsKeepTheirFindings()
    {
        // Level A is beyond +2 SD on both days, with the level B result in between.
        const QList<QList<WestgardRule>> findings = cbc::evaluateWestgard(results(u"1/A/2.3 1/B/0.2 2/A/2.4"_s));
        QCOMPARE(cbc::ruleNames(findings[0]), u"1-2s"_s);
        // 1-2s alone is a warning, not a rejection; the 2-2s completed by the third result is a
        // rejection.
        QVERIFY(!cbc::anyRejection(findings[0]));
        QVERIFY(findings[1].isEmpty());
        QVERIFY(cbc::anyRejection(findings[2]));
    }

    // A result without a usable SD is not judged and does not take part in the sequences.
    void resultWithoutSdIsNotJudged()
    {
        QList<ControlResult> list = results(u"1/A/2.3 2/A/2.4"_s);
        // Inserted between the two A results with SD 0: its value 99 would be far beyond any
        // limit, yet it gets no finding, and the A results on either side still count as
        // consecutive for 2-2s.
        list.insert(1, {QDate(2026, 12, 1), u"A"_s, 99.0, 0.0, 0.0});
        const QList<QList<WestgardRule>> findings = cbc::evaluateWestgard(list);
        QVERIFY(findings[1].isEmpty());
        QCOMPARE(cbc::ruleNames(findings[2]), u"1-2s、2-2s"_s);
    }
};

QTEST_APPLESS_MAIN(TestWestgard)
#include "test_westgard.moc"
