/*
 * Checks the delta check table's CSV form: deltaLimitsFromCsv reads a table with the header
 * code,max_change,days into DeltaLimit rows, deltaLimitsToCsv writes rows that read back equal,
 * and any bad line throws an Error whose text begins with that line's number and the fault.
 */
#include "analyzer/deltacsv.h"
#include "common/error.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDeltaCsv : public QObject
{
    Q_OBJECT

private slots:
    // The documented example is a sound table and comes back the same after writing.
    void theExampleFileReadsAndWritesAgain()
    {
        // The folder comes from the CBCDESK_RESOURCES macro, joined to the file name by string
        // literal concatenation.
        QFile file(QStringLiteral(CBCDESK_RESOURCES "/delta-limits-example.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<cbc::DeltaLimit> limits = cbc::deltaLimitsFromCsv(file.readAll());
        QVERIFY(!limits.isEmpty());
        QCOMPARE(limits.first(), (cbc::DeltaLimit{u"HGB"_s, u"20"_s, u"3"_s}));
        // The whole list is compared, so writing has to keep the order and the text of every
        // field.
        QCOMPARE(cbc::deltaLimitsFromCsv(cbc::deltaLimitsToCsv(limits)), limits);
    }

    void aWrongLineIsNamedAndNothingTaken_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        QTest::newRow("header") << QByteArray("code,change,days\n") << u"第 1 行：标题行应为 code,max_change,days"_s;
        QTest::newRow("short line") << QByteArray("code,max_change,days\nHGB,20\n") << u"第 2 行：应有 3 列"_s;
        QTest::newRow("negative") << QByteArray("code,max_change,days\nHGB,-5,3\n") << u"第 2 行：最大变化“-5”"_s;
        QTest::newRow("second of a code, after a blank line")
            << QByteArray("code,max_change,days\nHGB,20,3\n\nHGB,10,1\n") << u"第 4 行：项目代码“HGB”已有一行"_s;
    }

    void aWrongLineIsNamedAndNothingTaken()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        try {
            cbc::deltaLimitsFromCsv(csv);
            QFAIL("the file was taken");
        } catch (const cbc::Error &error) {
            // Only the start is compared, so the message may carry more detail after the named
            // line.
            QVERIFY2(error.text().startsWith(message), qPrintable(error.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeltaCsv)
#include "test_deltacsv.moc"
