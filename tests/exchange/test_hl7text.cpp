/*
 * Unit tests of the HL7 text helpers, with no database or network. They cover escaping and
 * unescaping field text, parsing acknowledgements and reassembling MLLP frames from a chunked byte
 * stream. They also cover mapping stored abnormal marks to HL7 flags and stored analysis times to
 * HL7 timestamps. All but the MLLP test are data-driven pairs.
 */
#include "hl7/acknowledgement.h"
#include "hl7/hl7text.h"
#include "hl7/mllp.h"
#include "hl7/resultmessage.h"

#include <QTest>

using namespace Qt::StringLiterals;
using cbc::hl7::Acknowledgement;

class TestHl7Text : public QObject
{
    Q_OBJECT

private slots:
    void escapingKeepsSeparatorsOutOfTheStructure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain Chinese") << u"王小明"_s;
        QTest::newRow("every separator") << u"a|b^c~d\\e&f"_s;
        // This text already looks like an escape sequence. It would come back as a separator
        // unless its backslashes are escaped too.
        QTest::newRow("escape look-alike") << u"\\F\\ stays text"_s;
        QTest::newRow("line breaks") << u"第一行\r第二行\n"_s;
        QTest::newRow("empty") << QString();
    }
    void escapingKeepsSeparatorsOutOfTheStructure()
    {
        QFETCH(QString, text);
        // The escaped text may hold no separator and no CR or LF, and unescaping it must return
        // the input unchanged.
        const QString escaped = cbc::hl7::escaped(text);
        for (const QChar separator : {u'|', u'^', u'~', u'&', u'\r', u'\n'})
            QVERIFY2(!escaped.contains(separator), qPrintable(escaped));
        QCOMPARE(cbc::hl7::unescaped(escaped), text);
    }

    void acknowledgements_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("isAck");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("controlId");
        QTest::addColumn<QString>("reason");
        // A shared MSH header. Each row appends an MSA segment with the code, the control id and
        // optionally a text.
        const QByteArray msh = "MSH|^~\\&|HIS||cbcdesk||20261213||ACK^R01|A1|P|2.5.1\r";
        QTest::newRow("AA") << msh + "MSA|AA|7-1\r" << true << int(Acknowledgement::Code::Accepted) << u"7-1"_s << QString();
        // The enhanced-mode code CA counts as Accepted, just like AA.
        QTest::newRow("CA enhanced") << msh + "MSA|CA|7-1\r" << true << int(Acknowledgement::Code::Accepted) << u"7-1"_s << QString();
        QTest::newRow("AE with text") << msh + "MSA|AE|7-1|Patient \\T\\ visit unknown\r" << true
                                      << int(Acknowledgement::Code::Error) << u"7-1"_s << u"Patient & visit unknown"_s;
        // When MSA has no text, the reason is taken from the eighth field of the ERR segment.
        QTest::newRow("AR, reason in ERR-8") << msh + "MSA|AR|7-2\rERR||||E||||未知科室\r" << true
                                             << int(Acknowledgement::Code::Rejected) << u"7-2"_s << u"未知科室"_s;
        // When no reason is given anywhere, a fixed Chinese text stands in as the reason.
        QTest::newRow("AE without any reason") << msh + "MSA|AE|7-3\r" << true << int(Acknowledgement::Code::Error)
                                               << u"7-3"_s << u"接收方拒收，未说明原因"_s;
        // A message without MSA, with an unknown code or not in HL7 at all yields no
        // acknowledgement.
        QTest::newRow("no MSA") << msh << false << 0 << QString() << QString();
        QTest::newRow("unknown code") << msh + "MSA|XX|7-1\r" << false << 0 << QString() << QString();
        QTest::newRow("not HL7") << QByteArray("hello") << false << 0 << QString() << QString();
    }
    void acknowledgements()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, isAck);
        const std::optional<Acknowledgement> ack = cbc::hl7::parseAcknowledgement(message);
        QCOMPARE(ack.has_value(), isAck);
        if (!ack)
            return;
        QTEST(int(ack->code), "code");
        QTEST(ack->controlId, "controlId");
        QTEST(ack->reason, "reason");
    }

    // A frame may come in pieces, several may come at once, and noise outside a frame is dropped.
    void mllpFramesAcrossChunks()
    {
        const QByteArray first = cbc::hl7::framed("MSH|one\r");
        const QByteArray second = cbc::hl7::framed("MSH|two\r");
        // The noise before the first frame has no frame start, so the reader must drop it.
        const QByteArray stream = "noise" + first + second;
        cbc::hl7::MllpReader reader;
        QList<QByteArray> got;
        // Feeding three bytes at a time makes frame boundaries fall inside chunks, and every
        // finished frame is drained after each append.
        for (qsizetype i = 0; i < stream.size(); i += 3) {
            reader.append(stream.mid(i, 3));
            while (const auto message = reader.next())
                got << *message;
        }
        QCOMPARE(got, (QList<QByteArray>{"MSH|one\r", "MSH|two\r"}));
    }

    void abnormalFlags_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("flag");
        QTest::newRow("critical high") << u"↑↑"_s << u"HH"_s;
        QTest::newRow("critical low") << u"↓↓"_s << u"LL"_s;
        QTest::newRow("high") << u"↑"_s << u"H"_s;
        // Spaces around the mark are ignored.
        QTest::newRow("low") << u" ↓ "_s << u"L"_s;
        // No mark gives N, the normal flag.
        QTest::newRow("none") << QString() << u"N"_s;
    }

    void abnormalFlags()
    {
        QFETCH(QString, stored);
        QFETCH(QString, flag);
        QCOMPARE(cbc::hl7::abnormalFlag(stored), flag);
    }

    void analysisTimes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date and time") << u"2026-12-13 09:30:05"_s << u"20261213093005"_s;
        // Single-digit month, day and hour are padded to two digits.
        QTest::newRow("slashes, short fields") << u"2026/1/5 9:30:05"_s << u"20260105093005"_s;
        QTest::newRow("day only") << u"2026-12-13"_s << u"20261213"_s;
        // Text that is not a time gives an empty timestamp.
        QTest::newRow("no time") << u"abc"_s << QString();
    }
    void analysisTimes()
    {
        QFETCH(QString, stored);
        QTEST(cbc::hl7::analysisTime(stored), "expected");
    }
};

QTEST_GUILESS_MAIN(TestHl7Text)
#include "test_hl7text.moc"
