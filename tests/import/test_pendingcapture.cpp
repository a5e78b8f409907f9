#include "analyzer/pendingcapture.h"
#include "importrig.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The pending file: a transmission's bytes on the disk for as long as its result set is not stored.
class TestPendingCapture : public QObject
{
    Q_OBJECT

private slots:
    // From stage 0 to stage 4 the transmission is on the disk under its result set's name; once stored,
    // nothing is left in the captures folder.
    void pendingFileLivesFromStageZeroToStageFour()
    {
        ImportRig rig;
        rig.deliver(Fixture::get().bytes);
        rig.advance(1500); // stage 0 has run
        QVERIFY(rig.import.pendingResultSetId());
        const QString pending = rig.pendingFile(*rig.import.pendingResultSetId());
        QVERIFY(!pending.isEmpty());
        QCOMPARE(contents(pending), Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);
        QCOMPARE(rig.captureFiles(), 0);
    }

    // A failed import turns its pending file into the ordinary capture: one file, the whole transmission.
    void failedImportTurnsThePendingFileIntoTheCapture()
    {
        ImportRig rig;
        refuseRbcItems(rig.t.store->database());
        rig.deliver(Fixture::get().bytes);
        rig.advance(7000);
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.captures.size(), 1);
        QVERIFY(!QFileInfo(rig.captures[0]).fileName().startsWith(u"pending-"_s));
        QCOMPARE(rig.captureBytes(0), Fixture::get().bytes);
        QCOMPARE(rig.captureFiles(), 1);
        QCOMPARE(rig.resultSets(), 0);
    }

    // The next start after a death at each point of an import: the half row goes, the sample becomes an
    // ordinary capture and the operator is told where; a stored result set is never touched.
    void recoveryAfterADeath_data()
    {
        QTest::addColumn<QString>("diedAfter");
        QTest::addColumn<int>("resultSetsLeft");
        QTest::addColumn<bool>("captured");
        QTest::addColumn<QString>("message");
        QTest::newRow("the pending file, before the row was committed") << u"file"_s << 0 << true << u"已保存到"_s;
        QTest::newRow("stage 0's row") << u"stage 0"_s << 0 << true << u"已删除"_s;
        QTest::newRow("stage 4's commit, before the file went") << u"stage 4"_s << 1 << false << QString();
    }
    void recoveryAfterADeath()
    {
        QFETCH(QString, diedAfter);
        QFETCH(int, resultSetsLeft);
        QFETCH(bool, captured);
        QFETCH(QString, message);
        ImportRig rig;
        {
            OtherRun died(rig);
            if (diedAfter == u"file"_s) {
                // No row was ever committed under this id.
                writeFile(rig.capturesDir + u"/"_s + cbc::pendingcapture::fileName(u"gone"_s, 424242), Fixture::get().bytes);
            } else if (diedAfter == u"stage 0"_s) {
                died.deliver(Fixture::get().bytes);
                died.advance(1500);
                QVERIFY(died.import().pendingResultSetId());
            } else {
                qint64 id = 0;
                QObject::connect(&died.import(), &cbc::StagedImport::resultSetStored,
                                 [&](const cbc::ResultSet &set) { id = set.id; });
                died.deliver(Fixture::get().bytes);
                died.advance(7000);
                QVERIFY(id > 0);
                writeFile(rig.capturesDir + u"/"_s + cbc::pendingcapture::fileName(u"gone"_s, id), Fixture::get().bytes);
            }
        } // the run dies here

        // While its process lives, another's pending file is left alone.
        OtherRun alive(rig);
        alive.deliver(Fixture::get().bytes);
        alive.advance(1500);
        QVERIFY(alive.import().pendingResultSetId());
        const QString alivePending = rig.pendingFile(*alive.import().pendingResultSetId());

        const QStringList messages = rig.import.recoverInterruptedImports();
        QVERIFY(QFileInfo::exists(alivePending));
        alive.advance(7000);
        QCOMPARE(rig.resultSets(), resultSetsLeft + 1);
        QCOMPARE(rig.resultItems(), (resultSetsLeft + 1) * 20);
        const QStringList files = QDir(rig.capturesDir).entryList(QDir::Files);
        QCOMPARE(files.size(), captured ? 1 : 0);
        QCOMPARE(messages.size(), captured ? 1 : 0);
        if (captured) {
            QVERIFY(!files[0].startsWith(u"pending-"_s));
            QCOMPARE(contents(rig.capturesDir + u"/"_s + files[0]), Fixture::get().bytes);
            QVERIFY2(messages[0].contains(files[0]) && messages[0].contains(message), qPrintable(messages[0]));
        }
        // A second start finds nothing more to do.
        QVERIFY(rig.import.recoverInterruptedImports().isEmpty());
    }

    // An id the crashed run's rolled-back insert had, taken since by another import, is not that row:
    // the other result set is left alone and the sample becomes a capture.
    void rowOfAnotherImportIsLeftAlone()
    {
        ImportRig rig;
        rig.deliver(Fixture::get().bytes);
        rig.advance(7000);
        QCOMPARE(rig.stored.size(), 1);
        QByteArray other = Fixture::get().bytes;
        other.replace("ID:     0012345", "ID:     0099999");
        char &firstRbcValue = other[Fixture::marker("RBC").size()];
        firstRbcValue = firstRbcValue == 'Q' ? 'W' : 'Q'; // another histogram
        writeFile(rig.capturesDir + u"/"_s + cbc::pendingcapture::fileName(u"gone"_s, rig.stored[0].id), other);
        const QStringList messages = rig.import.recoverInterruptedImports();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(rig.resultSets(), 1);
        QCOMPARE(rig.resultItems(), 20);
        QCOMPARE(rig.captureFiles(), 1);
    }
};

QTEST_MAIN(TestPendingCapture)
#include "test_pendingcapture.moc"
