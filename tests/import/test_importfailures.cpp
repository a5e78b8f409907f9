#include "analyzer/receivedbound.h"
#include "common/error.h"
#include "importrig.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture with another sample id in both sections.
QByteArray otherSample()
{
    QByteArray bytes = Fixture::get().bytes;
    return bytes.replace("ID:     0012345", "ID:     0099999");
}

} // namespace

class TestImportFailures : public QObject
{
    Q_OBJECT

private slots:
    // A transmission that cannot be imported ends the import: the timer stops, nothing stays in the
    // database, the received bytes are saved, the log is emptied, one message names the file. The next
    // transmission then imports as if nothing had happened.
    void failedImportEndsClean_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("failedStage");
        QTest::addColumn<QString>("reason");
        const Fixture &f = Fixture::get();
        QTest::newRow("no RBC marker") << f.pltPiece + f.wbcPiece << 0 << u"缺少 RBC 或 PLT"_s;
        QTest::newRow("no PLT marker") << f.rbcPiece + f.wbcPiece << 0 << u"缺少 RBC 或 PLT"_s;
        QTest::newRow("RBC block without KRZ") << Fixture::withRbc("KRZ", "KRX") << 0 << u"RBC 数据块缺少"_s;
        QTest::newRow("PLT block without KRZ") << Fixture::withPlt("KRZ", "KRX") << 0 << u"PLT 数据块缺少"_s;
        QTest::newRow("WBC block without KRZ") << Fixture::withWbc("KRZ", "KRX") << 0 << u"WBC 数据块缺少"_s;
        QTest::newRow("PLT section without E:") << Fixture::withPlt("E:", "E;") << 0 << u"PLT 结果段缺少"_s;
        QTest::newRow("WBC section without E:") << Fixture::withWbc("E:", "E;") << 0 << u"WBC 结果段缺少"_s;
        QTest::newRow("WBC sample line without a blank")
            << Fixture::withWbc("ID:     0012345", "ID:0012345") << 3 << u"WBC 结果段没有可读的样本号"_s;
        QTest::newRow("PLT sample line without a blank")
            << Fixture::withPlt("ID:     0012345", "ID:0012345") << 3 << u"PLT 结果段没有可读的样本号"_s;
        QTest::newRow("empty WBC section") << Fixture::withWbc(f.wbcPiece.mid(f.wbcPiece.indexOf("KRZ")), "KRZE:") << 0
                                           << u"WBC 数据块后没有可读的结果段"_s;
        QTest::newRow("PLT section without its sample line")
            << Fixture::withPlt("ID:     0012345", "IX:     0012345") << 0 << u"PLT 数据块后没有可读的结果段"_s;
        QTest::newRow("sample ids of the sections differ")
            << Fixture::withPlt("ID:     0012345", "ID:     0012344") << 0 << u"样本号或日期不同"_s;
        QTest::newRow("dates of the sections differ")
            << Fixture::withWbc("10:30:15", "10:30:16") << 0 << u"样本号或日期不同"_s;
        QTest::newRow("RBC, PLT, PLT, WBC") << f.rbcPiece + f.pltPiece + f.pltPiece + f.wbcPiece << 0
                                            << u"不属于同一次传输"_s;
        QTest::newRow("RBC, RBC, WBC") << f.rbcPiece + f.rbcPiece + f.wbcPiece << 0 << u"缺少 RBC 或 PLT"_s;
    }

    void failedImportEndsClean()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, failedStage);
        QFETCH(QString, reason);
        ImportRig rig;
        rig.deliverChunks({bytes});
        // Stage 0 waits one tick for the rest of a WBC result section that has not ended.
        const bool wbcUnended = !rig.import.newestTransmissionComplete();
        rig.advance((failedStage + (wbcUnended ? 1 : 0)) * 1000 + 500);
        QCOMPARE(rig.failures.size(), 0);
        QCOMPARE(rig.resultSets(), failedStage > 0 ? 1 : 0);
        rig.advance(1000);

        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.resultSets(), 0);
        QCOMPARE(rig.resultItems(), 0);
        QCOMPARE(rig.driver.stageCounter(), failedStage);
        QVERIFY(rig.idleAndEmpty());
        QVERIFY(rig.import.received().isEmpty());
        QCOMPARE(rig.captures.size(), 1);
        QCOMPARE(rig.captureBytes(0), bytes);
        QVERIFY(rig.failures[0].startsWith(u"样本未导入"_s));
        QVERIFY2(rig.failures[0].contains(reason), qPrintable(rig.failures[0]));
        QVERIFY(rig.failures[0].contains(QDir::toNativeSeparators(rig.captures[0])));
        rig.advance(10000);
        QCOMPARE(rig.failures.size(), 1); // ended, not repeated

        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].items[0].value, u"11.2"_s);
        QCOMPARE(rig.resultSets(), 1);
        QCOMPARE(rig.resultItems(), 20);
        QCOMPARE(rig.captures.size(), 1);
    }

    // A result set is never stored under no case record, where nobody would find it.
    void noCaseRecordImportsNothing()
    {
        ImportRig rig;
        rig.recordNo.clear();
        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.resultSets(), 0);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY(rig.failures[0].contains(u"请选择病历"_s));
        QCOMPARE(rig.captureBytes(0), Fixture::get().bytes);
    }

    // A database error in stage 0 or stage 4 ends the import the same way.
    void databaseErrorEndsTheImport_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("failingCommits"); // the table whose new rows fail the commit
        QTest::addColumn<QString>("reason");
        QTest::newRow("stage 0: no table") << 0 << u"ALTER TABLE shuju RENAME TO shuju_gone"_s << QString() << u"shuju"_s;
        QTest::newRow("stage 4: result set deleted meanwhile") << 4 << u"DELETE FROM shuju"_s << QString() << u"已不存在"_s;
        QTest::newRow("stage 4: the 11th item refused") << 4 << QString() << QString() << u"refused"_s;
        // A full disk fails the commit: the database's text, not a later "result set gone".
        QTest::newRow("stage 0: the insert's commit fails") << 0 << QString() << u"shuju"_s << u"foreign key"_s;
        QTest::newRow("stage 4: the items' commit fails") << 4 << QString() << u"bl_suju"_s << u"foreign key"_s;
    }

    void databaseErrorEndsTheImport()
    {
        QFETCH(int, stage);
        QFETCH(QString, sabotage);
        QFETCH(QString, failingCommits);
        QFETCH(QString, reason);
        ImportRig rig;
        rig.deliver(Fixture::get().bytes);
        rig.advance(stage * 1000 + 500);
        if (!failingCommits.isEmpty())
            failCommitsOfNewRowsIn(rig.t.store->database(), failingCommits);
        else if (sabotage.isEmpty())
            refuseRbcItems(rig.t.store->database());
        else
            rig.sql(sabotage);
        rig.advance(1000);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY2(rig.failures[0].contains(reason, Qt::CaseInsensitive), qPrintable(rig.failures[0]));
        QVERIFY2(!rig.failures[0].contains(u"无法删除"_s), qPrintable(rig.failures[0]));
        QVERIFY(rig.idleAndEmpty());
        QCOMPARE(rig.captureBytes(0), Fixture::get().bytes);
        if (stage == 4) {
            QCOMPARE(rig.resultSets(), 0);
            QCOMPARE(rig.resultItems(), 0);
        }
        QCOMPARE(rig.stored.size(), 0);
    }

    // A line that sends nothing but noise holds no more than a couple of megabytes of it: older text is
    // saved as captures, byte for byte, and forgotten. A transmission after the noise imports as ever.
    void noiseIsSavedAndForgotten()
    {
        ImportRig rig;
        QByteArray noise(3 * cbc::kKeptReceivedText + 1000, '\0');
        quint32 seed = 7;
        for (char &byte : noise) {
            seed = seed * 1103515245u + 12345u;
            byte = char(seed >> 24);
        }
        rig.deliver(noise);
        QVERIFY(rig.import.received().size() < 2 * cbc::kKeptReceivedText + 2 * 2048);
        QVERIFY(rig.import.buffers().receptionLog.size() < 4 * cbc::kKeptReceivedText + 4 * 2048);
        QByteArray captured;
        for (int i = 0; i < rig.captures.size(); ++i)
            captured += rig.captureBytes(i);
        QCOMPARE(rig.captures.size(), 2); // a piece of a megabyte or more each time the text reached two
        QVERIFY(captured.size() > cbc::kKeptReceivedText);
        QVERIFY(captured == noise.left(captured.size()));
        QVERIFY(rig.failures.isEmpty());
        QVERIFY(rig.earlier.isEmpty());

        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].items.value(0).value, Fixture::values().value(0));
    }

    // A capture that cannot be written is said so; the import still ends.
    void unwritableCaptureIsReported()
    {
        ImportRig rig;
        QFile blocker(rig.capturesDir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        rig.deliver(Fixture::get().wbcPiece);
        rig.advance(2000);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY2(rig.failures[0].contains(u"接收的数据无法保存"_s), qPrintable(rig.failures[0]));
        QVERIFY(rig.captures.isEmpty());
        QVERIFY(rig.idleAndEmpty());
    }

    // A capture that cannot be written stays in memory, and is saved by the next import once the folder
    // can be written again, or by the last try before the program ends; the operator is told each time.
    void unsavedCaptureIsSavedLater_data()
    {
        QTest::addColumn<bool>("byNextImport");
        QTest::newRow("at the next import") << true;
        QTest::newRow("before the program ends") << false;
    }
    void unsavedCaptureIsSavedLater()
    {
        QFETCH(bool, byNextImport);
        ImportRig rig;
        QStringList savedLater;
        QObject::connect(&rig.import, &cbc::StagedImport::heldCaptureSaved, [&](const QString &m) { savedLater << m; });
        QFile blocker(rig.capturesDir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray lost = Fixture::get().wbcPiece;
        rig.deliver(lost);
        rig.advance(2000);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY2(rig.failures[0].contains(u"数据暂存在内存中"_s), qPrintable(rig.failures[0]));
        QVERIFY(!rig.failures[0].contains(u"已保存到"_s));
        QVERIFY(!rig.import.heldCapturesText().isEmpty());
        QVERIFY(!rig.import.saveHeldCaptures()); // still blocked

        QVERIFY(blocker.remove());
        if (byNextImport) {
            rig.deliver(Fixture::get().bytes);
            rig.advance(7000);
            QCOMPARE(rig.stored.size(), 1);
        } else {
            QVERIFY(rig.import.saveHeldCaptures());
            rig.import.publish();
        }
        QCOMPARE(savedLater.size(), 1);
        const QStringList files = QDir(rig.capturesDir).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(savedLater[0].contains(files[0]), qPrintable(savedLater[0]));
        QFile saved(rig.capturesDir + u"/"_s + files[0]);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), lost);
        QVERIFY(rig.import.heldCapturesText().isEmpty());
    }

    // Stage 0 empties every buffer first: an end text that is missing leaves an empty text, never the
    // text of an earlier transmission.
    void stageZeroStartsFromEmptyBuffers()
    {
        ImportRig rig;
        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QVERIFY(!rig.import.buffers().pltSection.isEmpty()); // the line buffers outlive an import

        rig.import.receive(Fixture::withPlt("E:", "E;"));
        QVERIFY_THROWS_EXCEPTION(cbc::Error, rig.import.cutTransmission());
        const cbc::StageBuffers &b = rig.import.buffers();
        QVERIFY(b.pltSection.isEmpty());
        QVERIFY(b.pltLines.isEmpty());
        QVERIFY(b.wbcValues.isEmpty() && b.pltValues.isEmpty());
    }

    // A transmission cut short, a long silence, then one picked up inside its PLT block: the text of the
    // first is set aside at the silence, so the two are never stored as one.
    void textBeforeALongSilenceIsSetAside()
    {
        const Fixture &f = Fixture::get();
        const QByteArray cutShort = f.rbcPiece + f.pltPiece.left(100);
        const QByteArray second = otherSample();
        const QByteArray lateStart = second.mid(second.indexOf(Fixture::marker("PLT")) + 120);
        ImportRig rig;
        rig.deliver(cutShort, 64);
        rig.advance(cbc::ImportDriver::kQuietMs);
        rig.deliver(lateStart, 64);
        rig.advance(6000);
        QCOMPARE(rig.resultSets(), 0);
        QCOMPARE(rig.earlier.size(), 1);
        QCOMPARE(rig.captureBytes(0), cutShort);
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.captureBytes(1), lateStart);
    }

    // The same while an import runs: what arrived after its transmission is set aside at the silence,
    // and the import completes.
    void textAfterTheCutIsSetAsideAtALongSilence()
    {
        const Fixture &f = Fixture::get();
        const QByteArray cutShort = f.rbcPiece + f.pltPiece.left(100);
        const QByteArray second = otherSample();
        ImportRig rig;
        rig.deliver(f.bytes);
        rig.advance(500);
        rig.deliverChunks({cutShort});
        rig.advance(cbc::ImportDriver::kQuietMs);
        QVERIFY(rig.driver.isTimerActive());
        rig.deliver(second.mid(second.indexOf(Fixture::marker("PLT")) + 120), 64);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].sampleId, u"0012345"_s);
        QCOMPARE(rig.resultSets(), 1);
        QCOMPARE(rig.captureBytes(0), cutShort);
        QCOMPARE(rig.failures.size(), 1);
    }

    // A PLT block after the WBC block is not part of the cut: it stays for the next stage 0, which keeps
    // it as the capture of an incomplete transmission and stores the next one.
    void pltBlockAfterTheWbcBlockIsKept()
    {
        const Fixture &f = Fixture::get();
        ImportRig rig;
        rig.deliverChunks({f.rbcPiece + f.wbcPiece + f.pltPiece});
        rig.advance(1500);
        QCOMPARE(rig.failures.size(), 1);
        QVERIFY(rig.failures[0].contains(u"缺少 RBC 或 PLT"_s));
        QCOMPARE(rig.captureBytes(0), f.rbcPiece + f.wbcPiece);
        rig.deliverChunks({otherSample()});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].sampleId, u"0099999"_s);
        QCOMPARE(rig.earlier.size(), 1);
        QCOMPARE(rig.captureBytes(1), f.pltPiece);
    }

    // Transmissions back to back are all stored, once each, in the order they came: a new one while an
    // import runs finishes that import at once; several in front of stage 0 are stored oldest first.
    void backToBackTransmissionsAreAllStored_data()
    {
        QTest::addColumn<QList<int>>("gapsMs"); // silence in front of the 2nd, 3rd, ... transmission
        QTest::newRow("three in one burst") << QList<int>{0, 0};
        QTest::newRow("a second apart") << QList<int>{1000, 1000};
        QTest::newRow("two seconds apart") << QList<int>{2000, 2000};
        QTest::newRow("while stage 4 is due") << QList<int>{3700};
        QTest::newRow("right after stage 0") << QList<int>{300};
    }

    void backToBackTransmissionsAreAllStored()
    {
        QFETCH(QList<int>, gapsMs);
        ImportRig rig;
        QStringList sent;
        for (int k = 0; k <= gapsMs.size(); ++k) {
            if (k > 0)
                rig.advance(gapsMs[k - 1]);
            const QString id = u"00%1"_s.arg(12345 + k);
            QByteArray bytes = Fixture::get().bytes;
            rig.deliver(bytes.replace("0012345", id.toLatin1()), 64);
            sent << id;
        }
        rig.advance(10000);
        QStringList stored;
        for (const cbc::ResultSet &set : std::as_const(rig.stored))
            stored << set.sampleId;
        QCOMPARE(stored, sent);
        QStringList inDatabase;
        for (QSqlQuery q = rig.sql(u"SELECT id2 FROM shuju ORDER BY id"_s); q.next();)
            inDatabase << q.value(0).toString();
        QCOMPARE(inDatabase, sent);
        QCOMPARE(rig.resultItems(), 20 * sent.size());
        QVERIFY(rig.failures.isEmpty());
        QVERIFY(rig.captures.isEmpty());
        QVERIFY(rig.idleAndEmpty());
    }

    // At 19200 baud a full chunk takes longer than a tick to arrive. A transmission whose WBC marker came
    // just before a tick, and the rest of its long WBC block a full chunk later, is still arriving when
    // the next tick finds no chunk since the last one: stage 0 waits for it.
    void longWbcBlockInFullChunksIsWaitedFor()
    {
        ImportRig rig;
        rig.deliverChunks({Fixture::get().bytes}); // the timer now ticks at 1000, 2000, ...
        QByteArray second = Fixture::get().bytes;
        second.replace("0012345", "0012346");
        second.replace(Fixture::marker("WBC"), Fixture::marker("WBC") + QByteArray(3500, 'x'));
        QVERIFY(second.indexOf(Fixture::marker("WBC")) + 17 < 2048 && second.size() > 2 * 2048);
        rig.advance(2990 - (2048 * 1000 + 1919) / 1920); // its first chunk, with the marker, ends at 2990
        rig.deliver(second, 2048); // the next full chunk ends at 4057, after the tick at 4000
        rig.advance(10000);
        QVERIFY2(rig.failures.isEmpty(), qPrintable(rig.failures.join(u'\n')));
        QCOMPARE(rig.stored.size(), 2);
        QCOMPARE(rig.stored[1].sampleId, u"0012346"_s);
    }

    // The beginning of the next transmission that arrives before stage 4 has run is kept, also when
    // its first bytes came with the end of the one being imported.
    void textAfterTheCutSurvivesTheImport_data()
    {
        QTest::addColumn<int>("early"); // bytes of the next transmission that come with this one
        QTest::newRow("none") << 0;
        QTest::newRow("half its RBC marker") << 8;
        QTest::newRow("its RBC marker and more") << 40;
    }

    void textAfterTheCutSurvivesTheImport()
    {
        QFETCH(int, early);
        const Fixture &f = Fixture::get();
        const QByteArray next = otherSample();
        const qsizetype nextWbc = next.indexOf(Fixture::marker("WBC"));
        ImportRig rig;
        rig.deliverChunks({f.bytes + next.left(early)});
        rig.advance(2000);
        rig.deliverChunks({next.mid(early, nextWbc - early)});
        rig.advance(3500); // stage 4 runs at 5 s; the line is not quiet long enough to end a transmission
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.stored[0].sampleId, u"0012345"_s);
        rig.deliverChunks({next.mid(nextWbc)});
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 2);
        QCOMPARE(rig.stored[1].sampleId, u"0099999"_s);
        QCOMPARE(rig.stored[1].rbc, Fixture::histogramText(f.rbcPiece));
        QVERIFY(rig.failures.isEmpty());
        QVERIFY(rig.captures.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImportFailures)
#include "test_importfailures.moc"
