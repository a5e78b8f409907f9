#include "analyzer/catalogue.h"
#include "importrig.h"
#include "link/replay.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

struct Expected
{
    QString value;
    QString flag;
};

// The values of the fixture in catalogue order, flagged against the default ranges.
const QList<Expected> &fixtureValues()
{
    static const QList<Expected> values{
        {u"11.2"_s, u"↑"_s}, {u"2.1"_s, {}},  {u"0.5"_s, {}},   {u"8.6"_s, u"↑"_s},  {u"18.8"_s, u"↓"_s},
        {u"4.5"_s, {}},      {u"76.7"_s, u"↑"_s}, {u"135"_s, {}}, {u"29.3"_s, {}},    {u"335"_s, {}},
        {u"4.61"_s, {}},     {u"41.2"_s, {}}, {u"89.4"_s, {}},  {u"42.1"_s, {}},     {u"12.9"_s, {}},
        {u"95"_s, u"↓"_s},   {u"0.18"_s, {}}, {u"9.6"_s, {}},   {u"15.8"_s, {}},     {u"23.4"_s, {}},
    };
    return values;
}

// Checks the database holds exactly the fixture's result set under the rig's case record.
void verifyFixtureStored(const ImportRig &rig)
{
    QCOMPARE(rig.resultSets(), 1);
    QSqlQuery row = rig.sql(u"SELECT id, hao, \"RBC\", \"PLT\", \"WBC\", id2, riqi FROM shuju"_s);
    QVERIFY(row.next());
    const QString id = row.value(0).toString();
    QCOMPARE(row.value(1).toString(), rig.recordNo);
    QCOMPARE(row.value(2).toString(), Fixture::histogramText(Fixture::get().rbcPiece));
    QCOMPARE(row.value(3).toString(), Fixture::histogramText(Fixture::get().pltPiece));
    QCOMPARE(row.value(4).toString(), Fixture::histogramText(Fixture::get().wbcPiece));
    QCOMPARE(row.value(5).toString(), u"0012345"_s);
    QCOMPARE(row.value(6).toString(), u" 2026-12-01 10:30:15"_s);

    QCOMPARE(rig.resultItems(), 20);
    QSqlQuery items = rig.sql(u"SELECT hao, name, name1, jiegou, fx, danwei, fanwei FROM bl_suju ORDER BY \"ID\""_s);
    for (int k = 0; k < cbc::kCatalogueSize; ++k) {
        QVERIFY(items.next());
        const cbc::CatalogueEntry &entry = cbc::catalogue()[size_t(k)];
        QCOMPARE(items.value(0).toString(), id);
        QCOMPARE(items.value(1).toString(), entry.code);
        QCOMPARE(items.value(2).toString(), entry.name);
        QCOMPARE(items.value(3).toString(), fixtureValues()[k].value);
        QCOMPARE(items.value(4).toString(), fixtureValues()[k].flag);
        QCOMPARE(items.value(4).isNull(), fixtureValues()[k].flag.isEmpty());
        QCOMPARE(items.value(5).toString(), entry.unit);
        QCOMPARE(items.value(6).toString(), entry.range);
    }
}

} // namespace

class TestStagedImport : public QObject
{
    Q_OBJECT

private slots:
    // The fixture through the reception, the driver and all five stages, however the line cuts it.
    void transmissionImportsWhole_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("1") << 1;
        QTest::newRow("7") << 7;
        QTest::newRow("64") << 64;
        QTest::newRow("2048") << 2048;
    }

    void transmissionImportsWhole()
    {
        QFETCH(int, chunk);
        ImportRig rig;
        cbc::Replay replay(rig.import);
        QObject::connect(&replay.driver(), &cbc::ImportDriver::triggered, [&rig] { ++rig.triggers; });
        replay.setChunkSizes({chunk});
        replay.feed(Fixture::get().bytes);

        verifyFixtureStored(rig);
        QVERIFY(replay.allImported());
        QCOMPARE(rig.triggers, 1);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].items.size(), 20);
        QCOMPARE(rig.stored[0].sampleId, u"0012345"_s);
        QVERIFY(rig.failures.isEmpty());
        QCOMPARE(rig.captureFiles(), 0);
        // After a complete import: counter at 6, timer stopped, log and buffers empty.
        QCOMPARE(replay.driver().stageCounter(), 6);
        QVERIFY(!replay.driver().isTimerActive());
        const cbc::StageBuffers &b = rig.import.buffers();
        QVERIFY(b.receptionLog.isEmpty());
        QVERIFY(b.rbcText.isEmpty() && b.pltPart.isEmpty() && b.wbcPart.isEmpty());
        QVERIFY(b.wbcValues.isEmpty() && b.pltValues.isEmpty());
        QVERIFY(rig.import.received().isEmpty());
    }

    // One stage a tick, from one second after the trigger; the sixth tick stops the timer.
    void stagesRunOneATick()
    {
        ImportRig rig;
        rig.deliverChunks({Fixture::get().bytes});
        QCOMPARE(rig.triggers, 1);
        QVERIFY(rig.driver.isTimerActive());
        const cbc::StageBuffers &b = rig.import.buffers();

        rig.advance(999);
        QCOMPARE(rig.resultSets(), 0);
        rig.advance(1); // stage 0
        QCOMPARE(rig.driver.stageCounter(), 1);
        QCOMPARE(rig.resultSets(), 1);
        QCOMPARE(rig.import.pendingResultSetId(), rig.count(u"SELECT id FROM shuju"_s));
        QCOMPARE(b.rbcText, Fixture::histogramText(Fixture::get().rbcPiece));
        // Lines keep the text in front of the escape of their LF; the line break after "KRZ" and any
        // line without a backslash leave empty lines for stages 1 and 2.
        QCOMPARE(b.wbcLines.value(0), QString());
        QCOMPARE(b.wbcLines.value(1), u"ID:     0012345"_s);
        QCOMPARE(b.wbcLines.value(3), u"WBC     11.2   x10^9/L"_s);
        QCOMPARE(b.pltLines.size(), 13);

        rig.advance(1000); // stage 1
        QCOMPARE(b.pltLines.size(), 12);
        QCOMPARE(b.wbcLines.size(), 13);
        rig.advance(1000); // stage 2
        QCOMPARE(b.wbcLines.size(), 12);
        QCOMPARE(b.wbcLines.value(0), u"ID:     0012345"_s);
        rig.advance(1000); // stage 3
        QCOMPARE(b.wbcValues.size(), 12);
        QCOMPARE(b.wbcValues.value(0), u"0012345"_s);
        QCOMPARE(b.wbcValues.value(1), u" 2026-12-01 10:30:15"_s);
        QCOMPARE(b.wbcValues.value(2), u"11.2"_s);
        QCOMPARE(b.pltValues.value(11), u"23.4"_s);
        QCOMPARE(rig.resultItems(), 0);
        rig.advance(1000); // stage 4
        QCOMPARE(rig.driver.stageCounter(), 5);
        verifyFixtureStored(rig);
        QVERIFY(rig.driver.isTimerActive());
        rig.advance(1000); // the timer stops
        QCOMPARE(rig.driver.stageCounter(), 6);
        QVERIFY(rig.idleAndEmpty());
        rig.advance(10000);
        QCOMPARE(rig.driver.stageCounter(), 6);
    }

    // A trigger while an import runs finishes that import at once; the timer keeps its period, so the
    // next stage 0 may come less than a second later.
    void secondTriggerFinishesTheImportAndKeepsThePeriod()
    {
        ImportRig rig;
        rig.deliverChunks({Fixture::get().bytes});
        rig.advance(1500); // stage 0 ran at 1 s
        rig.deliverChunks({Fixture::get().bytes});
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.driver.stageCounter(), 0);
        rig.advance(500); // the tick at 2 s
        QCOMPARE(rig.driver.stageCounter(), 1);
        QVERIFY(rig.import.isImporting());
        rig.advance(5000);
        QCOMPARE(rig.stored.size(), 2);
        QVERIFY(rig.idleAndEmpty());
    }

    // Stage 0 waits while its transmission is still arriving (a busy line hands on a chunk about once a
    // second), and no longer than a few ticks.
    void stageZeroWaitsForTheRestOfTheTransmission_data()
    {
        QTest::addColumn<QList<int>>("restAtMs"); // the rest of the WBC block comes in pieces at these times
        QTest::addColumn<bool>("stored");
        QTest::newRow("with the marker") << QList<int>{0} << true;
        QTest::newRow("1.07 s later") << QList<int>{1070} << true;
        QTest::newRow("in pieces a second apart") << QList<int>{900, 1800, 2700, 3600} << true;
        QTest::newRow("never: a chunk of noise each second") << QList<int>{} << false;
    }

    void stageZeroWaitsForTheRestOfTheTransmission()
    {
        QFETCH(QList<int>, restAtMs);
        QFETCH(bool, stored);
        const QByteArray &bytes = Fixture::get().bytes;
        const qsizetype cut = bytes.indexOf(Fixture::marker("WBC")) + 40;
        const qsizetype piece = (bytes.size() - cut + restAtMs.size() - 1) / qMax<qsizetype>(1, restAtMs.size());
        ImportRig rig;
        rig.deliverChunks({bytes.left(cut)});
        for (int ms = 0, next = 0; ms < 12000; ms += 10) {
            if (next < restAtMs.size() && ms == restAtMs[next] / 10 * 10)
                rig.deliverChunks({bytes.mid(cut + piece * next++, piece)});
            else if (restAtMs.isEmpty() && ms % 1000 == 500)
                rig.deliverChunks({QByteArray("noise")});
            rig.advance(10);
        }
        QCOMPARE(rig.stored.size(), stored ? 1 : 0);
        QCOMPARE(rig.failures.size(), stored ? 0 : 1);
        if (stored)
            verifyFixtureStored(rig);
    }

    void windowTimerKeepsItsPeriodWhenStartedAgain()
    {
        cbc::QtStageTimer timer;
        timer.start();
        QTest::qWait(300);
        timer.start();
        QVERIFY(timer.isActive());
        QVERIFY(timer.remainingTime() < 900);
        timer.stop();
        QVERIFY(!timer.isActive());
    }

    void receptionLogsOneLinePerChunk()
    {
        ImportRig rig;
        rig.deliverChunks({QByteArray("\n"), QByteArray("a\0b\tc\r", 6), QByteArray("\xe9")});
        QCOMPARE(rig.import.buffers().receptionLog, u"\\n\r\na\\0b\\tc\r\r\n\u00e9\r\n"_s);
        // Beside the log, the received text has no chunk boundaries.
        QCOMPARE(rig.import.received().text(), u"\\na\\0b\\tc\r\u00e9"_s);
        QCOMPARE(rig.triggers, 0);
        QVERIFY(!rig.driver.isTimerActive());
    }

    void onlyAWbcMarkerTriggers()
    {
        ImportRig rig;
        rig.deliverChunks({Fixture::get().rbcPiece, Fixture::get().pltPiece});
        QCOMPARE(rig.triggers, 0);
        QVERIFY(!rig.driver.isTimerActive());
        // Twice in one chunk: one import.
        rig.deliverChunks({Fixture::marker("WBC") + Fixture::marker("WBC")});
        QCOMPARE(rig.triggers, 1);
    }

    // A chunk boundary anywhere changes nothing stored: not inside a histogram block (no CR LF in it),
    // not inside a result line (the value stays a value).
    void chunkBoundariesLeaveNoTrace_data()
    {
        QTest::addColumn<QByteArray>("anchor");
        QTest::addColumn<int>("offset"); // the cut falls this far after the anchor's start
        QTest::newRow("inside the RBC block") << Fixture::marker("RBC") << 17 + 150;
        QTest::newRow("inside the WBC block") << Fixture::marker("WBC") << 17 + 5;
        QTest::newRow("inside the value of WBC") << QByteArray("WBC     11.2") << 10;
        QTest::newRow("between value and unit") << QByteArray("RBC     4.61") << 12;
        QTest::newRow("between LF and CR of a line end") << QByteArray("\n\rWBC") << 1;
        QTest::newRow("inside KRZ") << QByteArray("KRZ\n\rID:") << 2;
        QTest::newRow("inside E:") << QByteArray("E:\n\rHEMA") << 1;
    }

    void chunkBoundariesLeaveNoTrace()
    {
        QFETCH(QByteArray, anchor);
        QFETCH(int, offset);
        const QByteArray &bytes = Fixture::get().bytes;
        QVERIFY(bytes.contains(anchor));
        const qsizetype cut = bytes.indexOf(anchor) + offset;
        ImportRig rig;
        rig.deliverChunks({bytes.left(cut), bytes.mid(cut)});
        rig.advance(6000);
        verifyFixtureStored(rig);
    }

    // However the WBC marker is split between two chunks, the transmission is imported.
    void splitWbcMarkerTriggers_data()
    {
        QTest::addColumn<int>("split");
        for (int split = 1; split < 17; ++split)
            QTest::addRow("after %d characters", split) << split;
    }

    void splitWbcMarkerTriggers()
    {
        QFETCH(int, split);
        const QByteArray &bytes = Fixture::get().bytes;
        const qsizetype cut = bytes.indexOf(Fixture::marker("WBC")) + split;
        ImportRig rig;
        rig.deliverChunks({bytes.left(cut), bytes.mid(cut)});
        QCOMPARE(rig.triggers, 1);
        rig.advance(6000);
        verifyFixtureStored(rig);
    }

    // "KRZ" and "E:" are searched after the start they end: one in front of the transmission, or an
    // "E:" among the histogram values, empties nothing.
    void endTextsAreSearchedAfterTheirStart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const Fixture &f = Fixture::get();
        QTest::newRow("KRZ and E: in front") << "E:KRZ\r\n" + f.bytes;
        QTest::newRow("E: among the PLT values")
            << Fixture::withPlt(QByteArray("\x04\x04\x03", 3), QByteArray("\x04" "E:", 3));
    }

    void endTextsAreSearchedAfterTheirStart()
    {
        QFETCH(QByteArray, bytes);
        ImportRig rig;
        rig.deliverChunks({bytes});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.resultItems(), 20);
        QCOMPARE(rig.stored[0].rbc, Fixture::histogramText(Fixture::get().rbcPiece));
        QCOMPARE(rig.stored[0].wbc, Fixture::histogramText(Fixture::get().wbcPiece));
        QCOMPARE(rig.stored[0].items[10].value, u"4.61"_s);
        QCOMPARE(rig.stored[0].items[0].value, u"11.2"_s);
        QVERIFY(rig.failures.isEmpty());
    }

    // The transmission that ends with the newest WBC marker is cut, with the last PLT marker before it
    // and the last RBC marker before that; an incomplete earlier one in front is kept as a capture.
    void newestTransmissionIsCut()
    {
        const Fixture &f = Fixture::get();
        const QByteArray earlier = f.rbcPiece + f.pltPiece.left(100);
        ImportRig rig;
        rig.deliverChunks({earlier, f.bytes});
        rig.advance(6000);
        verifyFixtureStored(rig);
        QCOMPARE(rig.earlier.size(), 1);
        QCOMPARE(rig.captures.size(), 1);
        QCOMPARE(rig.captureBytes(0), earlier);
        QVERIFY(rig.earlier[0].contains(QDir::toNativeSeparators(rig.captures[0])));
    }

    // Stage 4 completes the row stage 0 created, whatever row the histogram dataset stands on by then.
    void storesOntoTheRowItCreated()
    {
        ImportRig rig;
        rig.deliverChunks({Fixture::get().bytes});
        rig.advance(2000);
        const qint64 created = *rig.import.pendingResultSetId();
        // The operator selects another result set meanwhile.
        cbc::Dataset &sets = rig.t.store->resultSets();
        sets.open();
        sets.insert();
        sets.setValue(u"hao"_s, rig.recordNo);
        sets.post();
        const QString other = sets.text(u"id"_s);
        rig.advance(5000);

        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].id, created);
        QCOMPARE(rig.count(u"SELECT count(*) FROM bl_suju WHERE hao = '%1'"_s.arg(created)), 20);
        QCOMPARE(rig.count(u"SELECT count(*) FROM bl_suju WHERE hao = '%1'"_s.arg(other)), 0);
        QSqlQuery q = rig.sql(u"SELECT riqi, id2 FROM shuju WHERE id = %1"_s.arg(other));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull() && q.value(1).isNull());
    }

    // What stage 3 takes from a line, and how stage 4 stores and flags it (WBC bounds 4.0 and 10.0).
    void valueTexts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("flag");
        QTest::newRow("blanks") << QByteArray("WBC     11.2   x10^9/L") << u"11.2"_s << u"↑"_s;
        QTest::newRow("comma") << QByteArray("WBC,7.5,x10^9/L") << u"7.5"_s << QString();
        QTest::newRow("blanks around a comma") << QByteArray("WBC , 3.9") << u"3.9"_s << u"↓"_s;
        QTest::newRow("quoted with blanks, stored untrimmed") << QByteArray("WBC \" 12 \" x") << u" 12 "_s << u"↑"_s;
        QTest::newRow("code only: the whole line") << QByteArray("WBC") << u"WBC"_s << QString();
        QTest::newRow("two commas: empty value") << QByteArray("WBC,,7.5") << QString() << QString();
        QTest::newRow("dashes stored as they came") << QByteArray("WBC ---- x10^9/L") << u"----"_s << QString();
        QTest::newRow("on the upper bound") << QByteArray("WBC 10.0") << u"10.0"_s << QString();
    }

    void valueTexts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        QFETCH(QString, flag);
        ImportRig rig;
        rig.deliverChunks({Fixture::withWbc("WBC     11.2   x10^9/L", line)});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QSqlQuery q = rig.sql(u"SELECT jiegou, fx FROM bl_suju WHERE name = 'WBC'"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), value);
        QCOMPARE(q.value(1).toString(), flag);
    }

    // A PLT section with only its sample and date lines stores positions 11 to 20 empty and unflagged.
    void missingValueLinesStoreEmptyValues()
    {
        const Fixture &f = Fixture::get();
        const QByteArray plt = f.pltPiece;
        const qsizetype values = plt.indexOf("RBC     4.61");
        const QByteArray shortPlt = plt.left(values) + plt.mid(plt.indexOf("E:"));
        ImportRig rig;
        rig.deliverChunks({f.rbcPiece + shortPlt + f.wbcPiece});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.count(u"SELECT count(*) FROM bl_suju WHERE jiegou = '' AND fx IS NULL"_s), 10);
        QCOMPARE(rig.stored[0].items[9].value, u"335"_s);
        QCOMPARE(rig.stored[0].items[10].value, QString());
    }

    // Bounds come from the range table by row position, at each load only.
    void boundsFollowTheRangeTableWhenLoaded()
    {
        ImportRig rig;
        // Row 2 is LYM#: the fixture's 2.1 lies above a new upper bound of 2.0.
        rig.sql(u"UPDATE mb SET \"max\" = '2.0' WHERE \"ID\" = (SELECT \"ID\" FROM mb ORDER BY \"ID\" LIMIT 1 OFFSET 1)"_s);
        rig.t.store->ranges().close();
        rig.t.store->ranges().open();
        rig.deliverChunks({Fixture::get().bytes});
        rig.advance(6000);
        QCOMPARE(rig.stored.value(0).items.value(1).flag, QString());

        rig.import.loadBounds();
        rig.deliverChunks({Fixture::get().bytes});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 2);
        QCOMPARE(rig.stored[1].items[1].flag, u"↑"_s);
        QCOMPARE(rig.stored[1].items[1].range, u"1.2-2.0"_s); // the range the flag was judged by
        QCOMPARE(rig.stored[1].items[0].range, u"4.0-10.0"_s); // unchanged bounds keep the catalogue's text
    }

    // The import holds its signals until the driver has settled: a slot may open a modal box.
    void signalsComeAfterTheDriverSettled()
    {
        ImportRig rig;
        int counterSeen = -1;
        bool timerSeen = true;
        QObject::connect(&rig.import, &cbc::StagedImport::importFailed, [&] {
            counterSeen = rig.driver.stageCounter();
            timerSeen = rig.driver.isTimerActive();
        });
        rig.deliverChunks({Fixture::get().wbcPiece});
        rig.advance(1000);
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(counterSeen, 0);
        QVERIFY(!timerSeen);
    }
};

QTEST_GUILESS_MAIN(TestStagedImport)
#include "test_stagedimport.moc"
