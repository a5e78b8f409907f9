/*
 * Tests the reader that turns a CSV sheet of control lots into ControlLot values. Rows that share
 * a lot and a level fold into one lot with one target per parameter. A sheet it cannot accept is
 * refused with a cbc::Error whose text names the line and the reason. The first test feeds a sheet
 * with a UTF-8 byte order mark, CRLF and LF line ends, quoted fields and a trailing blank line;
 * the second is data-driven over the refusals.
 */
#include "common/error.h"
#include "qc/lotsheet.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray header = "lot,level,sample_no,expiry,code,mean,sd\n";

} // namespace

class TestLotSheet : public QObject
{
    Q_OBJECT

private slots:
    void readsLotsByLotAndLevel()
    {
        // Three rows but two lots: the first two rows share lot and level, so they fold into one
        // lot with two targets, and the trailing empty line adds no lot.
        const QByteArray sheet = "\xEF\xBB\xBF" + header +
                                 "L2612,低,QC1,2027-03-31,WBC,3.10,0.20\r\n"
                                 "L2612,低,QC1,2027-03-31,p-lcr,20.5,1.5\r\n"
                                 "\"L2612\",高,QC3,2027-03-31,\"WBC\",15.2,0.6\n\n";
        const QList<cbc::ControlLot> lots = cbc::readLotSheet(sheet);
        QCOMPARE(lots.size(), 2);
        QCOMPARE(lots[0].lot, u"L2612"_s);
        QCOMPARE(lots[0].level, u"低"_s);
        QCOMPARE(lots[0].sampleNo, u"QC1"_s);
        QCOMPARE(lots[0].expiry, QDate(2027, 3, 31));
        QCOMPARE(lots[0].targets.size(), 2);
        QCOMPARE(lots[0].targets[0].mean, 3.10);
        QCOMPARE(lots[0].targets[0].sd, 0.20);
        // The code as the result items store it, whatever case the sheet used.
        QCOMPARE(lots[0].targets[1].code.trimmed(), u"P-LCR"_s);
        QVERIFY(lots[0].targetOf(u"P-LCR"_s).has_value());
        QCOMPARE(lots[1].level, u"高"_s);
        QCOMPARE(lots[1].targets.size(), 1);
    }

    void refusesWithLineAndReason_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("message");
        const QByteArray row = "L1,低,QC1,2027-03-31,WBC,3.1,0.2\n";
        QTest::newRow("another header") << QByteArray("lot;level\n") + row << u"第 1 行"_s;
        QTest::newRow("no lot") << header << u"没有质控品"_s;
        QTest::newRow("a column short") << header + "L1,低,QC1,2027-03-31,WBC,3.1\n" << u"第 2 行：应有 7 列"_s;
        QTest::newRow("empty sample number") << header + "L1,低,,2027-03-31,WBC,3.1,0.2\n" << u"第 2 行：第 3 列为空"_s;
        QTest::newRow("day first") << header + row + "L1,低,QC1,31.03.2027,HGB,130,3\n" << u"第 3 行：有效期"_s;
        QTest::newRow("no such day") << header + "L1,低,QC1,2027-02-30,WBC,3.1,0.2\n" << u"第 2 行：有效期"_s;
        QTest::newRow("unknown parameter") << header + "L1,低,QC1,2027-03-31,CRP,3.1,0.2\n" << u"第 2 行：参数“CRP”"_s;
        // A decimal comma splits the mean into an eighth field, so the row is refused for its
        // column count, not for its mean.
        QTest::newRow("mean no number") << header + "L1,低,QC1,2027-03-31,WBC,3,1,0.2\n" << u"第 2 行：应有 7 列"_s;
        QTest::newRow("mean text") << header + "L1,低,QC1,2027-03-31,WBC,abc,0.2\n" << u"第 2 行：均值“abc”"_s;
        QTest::newRow("sd zero") << header + "L1,低,QC1,2027-03-31,WBC,3.1,0\n" << u"第 2 行：标准差必须大于 0"_s;
        QTest::newRow("sd negative") << header + "L1,低,QC1,2027-03-31,WBC,3.1,-0.2\n" << u"第 2 行：标准差必须大于 0"_s;
        QTest::newRow("parameter twice") << header + row + row << u"第 3 行：批号 L1 水平 低 的参数 WBC 重复"_s;
        QTest::newRow("one sample number for two levels")
            << header + row + "L1,高,QC1,2027-03-31,WBC,15,0.6\n" << u"第 3 行：样本号 QC1"_s;
        QTest::newRow("another expiry for the same lot")
            << header + row + "L1,低,QC1,2027-04-30,HGB,130,3\n" << u"第 3 行：批号 L1 水平 低 的样本号或有效期"_s;
        QTest::newRow("unterminated quote") << header + "\"L1,低,QC1,2027-03-31,WBC,3.1,0.2\n" << u"第 2 行：引号"_s;
    }

    void refusesWithLineAndReason()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, message);
        try {
            cbc::readLotSheet(sheet);
            QFAIL("the sheet was taken");
        } catch (const cbc::Error &error) {
            // Only a substring is compared, so a message may carry more detail after the line and
            // the reason.
            QVERIFY2(error.text().contains(message), qPrintable(error.text()));
        }
    }
};

QTEST_APPLESS_MAIN(TestLotSheet)
#include "test_lotsheet.moc"
