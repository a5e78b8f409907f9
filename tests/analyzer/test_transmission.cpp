#include "analyzer/receivedbound.h"
#include "analyzer/transmission.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTransmission : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("NUL") << QByteArray(1, '\0') << u"\\0"_s;
        QTest::newRow("TAB") << QByteArray("\t") << u"\\t"_s;
        QTest::newRow("LF") << QByteArray("\n") << u"\\n"_s;
        QTest::newRow("CR stays") << QByteArray("\r") << u"\r"_s;
        QTest::newRow("LF CR line end") << QByteArray("7.5\n\r") << u"7.5\\n\r"_s;
        QTest::newRow("high bytes") << QByteArray("\x80\xff") << u"\u0080\u00ff"_s;
        QTest::newRow("backslash stays one character") << QByteArray("\\0") << u"\\0"_s;
    }

    void escaping()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(cbc::escapeReceived(bytes), text);
    }

    // "\0" in the text can be the byte 0 or a backslash and a zero: the bytes come back as received.
    void bytesOfAStretchAreTheReceivedBytes()
    {
        const QByteArray first("a\\0b\0c\t", 7);
        const QByteArray second("\nd\\n\xff", 5);
        cbc::ReceivedText received;
        received.append(first);
        received.append(second);
        QCOMPARE(received.text(), cbc::escapeReceived(first + second));
        QCOMPARE(received.bytes(0, received.size()), first + second);
        // Text "a\\0b\\0c\\t...": "b" stands at position 3, the escape of the byte 0 at 4 and 5.
        QCOMPARE(received.bytes(3, 7), QByteArray("b\0c", 3));
        // A stretch that ends inside an escape leaves the escape out.
        QCOMPARE(received.bytes(3, 5), QByteArray("b"));

        received.dropFront(5); // inside the escape of byte 0: the escape stays
        QCOMPARE(received.bytes(0, received.size()), QByteArray("\0c\t\nd\\n\xff", 8));
        QCOMPARE(received.text(), cbc::escapeReceived(QByteArray("\0c\t\nd\\n\xff", 8)));
        received.dropFront(received.size());
        QVERIFY(received.isEmpty());
        QCOMPARE(received.bytes(0, 5), QByteArray());
    }

    void markers()
    {
        const cbc::BlockMarkers markers(u"LAB-9-COUNTER"_s);
        QCOMPARE(markers.rbc, u"LAB-9-COUNTER_RBC"_s);
        QCOMPARE(markers.plt.size(), 17);
        QCOMPARE(markers.wbc, u"LAB-9-COUNTER_WBC"_s);
    }

    // What received text may go, with 100 characters kept: texts of noise ("."), markers (R, P, W) and
    // counts of noise characters.
    void staleText_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qsizetype>("end");
        QTest::newRow("below twice the kept text") << u"199"_s << qsizetype(0);
        QTest::newRow("noise only") << u"250"_s << qsizetype(150);
        QTest::newRow("a broken transmission long ago") << u"R 50 P 180"_s << qsizetype(164);
        QTest::newRow("older transmissions go") << u"R 10 P 10 W 60 60 R 70"_s << qsizetype(178);
        QTest::newRow("a transmission still arriving stays whole") << u"120 R 20 P 60"_s << qsizetype(120);
        QTest::newRow("one that reached its WBC block too") << u"120 R 10 P 10 W 50"_s << qsizetype(120);
        QTest::newRow("a marker is not cut in two") << u"120 R 90"_s << qsizetype(120);
        // Noise that carries RBC markers and no WBC marker: only the newest RBC marker can begin a
        // transmission still arriving.
        QTest::newRow("RBC markers without a WBC marker") << u"R 100 R 100 R 50"_s << qsizetype(201);
        QTest::newRow("a broken transmission before a new one") << u"R 60 P 60 R 50"_s << qsizetype(121);
    }

    void staleText()
    {
        QFETCH(QString, layout);
        QFETCH(qsizetype, end);
        const cbc::BlockMarkers markers(u"LAB-9-COUNTER"_s);
        QString text;
        for (const QString &part : layout.split(u' ')) {
            if (part == u"R"_s)
                text += markers.rbc;
            else if (part == u"P"_s)
                text += markers.plt;
            else if (part == u"W"_s)
                text += markers.wbc;
            else
                text += QString(part.toInt(), u'.');
        }
        QCOMPARE(cbc::staleTextEnd(text, markers, 100), end);
    }
};

QTEST_APPLESS_MAIN(TestTransmission)
#include "test_transmission.moc"
