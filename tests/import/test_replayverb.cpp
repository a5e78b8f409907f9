#include "common/datafolder.h"
#include "importrig.h"

#include "commandrun.h"
#include <QProcess>

using namespace Qt::StringLiterals;

// cbcdesk replay: the captured bytes through the same reception, driver and stages, into the data
// folder's database, with what was stored printed.
class TestReplayVerb : public QObject
{
    Q_OBJECT

    using Run = CommandRun;

    static Run replay(const QStringList &arguments)
    {
        return runCbcdesk(QStringList{u"replay"_s} + TestDatabase::arguments() + arguments);
    }

    // A data folder with its database and one case record.
    struct Folder
    {
        QTemporaryDir dir;
        cbc::DataFolder folder{dir.path()};
        QString recordNo;
        QString file;

        Folder()
        {
            folder.createFolders();
            TestDatabase::empty();
            cbc::DataStore::createDatabase(TestDatabase::spec(folder), cbc::catalogueRanges());
            cbc::DataStore store(TestDatabase::spec(folder));
            recordNo = caserecords::post(store);
            file = write(u"transmission.bin"_s, Fixture::get().bytes);
        }
        QString write(const QString &name, const QByteArray &bytes) const
        {
            QFile out(dir.filePath(name));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            return out.fileName();
        }
        int count(const QString &statement) const
        {
            cbc::DataStore store(TestDatabase::spec(folder));
            return caserecords::countOf(store, statement);
        }
    };

private slots:
    void storesAndPrintsTheResultSet_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::newRow("1") << u"1"_s;
        QTest::newRow("7") << u"7"_s;
        QTest::newRow("2048") << u"2048"_s;
    }

    void storesAndPrintsTheResultSet()
    {
        QFETCH(QString, chunk);
        Folder f;
        const Run run = replay({u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo, u"--chunk"_s, chunk, f.file});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.contains(u"样本号 0012345，日期  2026-12-01 10:30:15"_s));
        QVERIFY(run.out.contains(u"WBC     11.2       ↑"_s));
        QVERIFY(run.out.contains(u"P-LCR   23.4"_s));
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju WHERE hao = '%1' AND id2 = '0012345'"_s.arg(f.recordNo)), 1);
        QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju WHERE fx IS NOT NULL"_s), 5);
        QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju"_s), 20);
    }

    // A file longer than the pieces replay reads it in: a transmission across the boundary of two
    // pieces, at a chunk size that does not divide them, imports as from a short file.
    void longFileInPieces()
    {
        Folder f;
        const QByteArray bytes = QByteArray((1 << 20) - 700, '.') + Fixture::get().bytes + QByteArray(5000, '.');
        const Run run = replay({u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo, u"--chunk"_s, u"97"_s,
                                f.write(u"long.bin"_s, bytes)});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju WHERE id2 = '0012345'"_s), 1);
        QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju"_s), 20);
    }

    void severalFilesAndAFailure()
    {
        Folder f;
        const QString broken = f.write(u"broken.bin"_s, Fixture::withWbc("E:", "E;"));
        const Run run = replay({u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo, f.file, broken, f.file});
        QCOMPARE(run.status, 1);
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju"_s), 2);
        QVERIFY(run.out.contains(u"样本未导入"_s));
        const QStringList captures = QDir(f.folder.capturesDir()).entryList(QDir::Files);
        QCOMPARE(captures.size(), 1);
        QVERIFY(run.out.contains(u"已保存原始数据："_s + QDir::toNativeSeparators(f.folder.capturesDir())));

        // The capture replays as it came.
        QFile capture(QDir(f.folder.capturesDir()).filePath(captures[0]));
        QVERIFY(capture.open(QIODevice::ReadOnly));
        QCOMPARE(capture.readAll(), Fixture::withWbc("E:", "E;"));
    }

    // Two workstations replay at the same moment into one database, each under its own case record:
    // each result set is stored whole, under its own record, with its own 20 items.
    void twoWorkstationsAtTheSameMoment()
    {
        Folder f;
        Folder other; // the second workstation's data folder
        const QString secondRecord = [&] {
            cbc::DataStore store(TestDatabase::spec(f.folder));
            return caserecords::post(store);
        }();
        // Another sample: both result sections carry its identifier, as one transmission does.
        const QString secondFile = f.write(u"second.bin"_s, Fixture::withWbc("", "").replace("0012345", "0067890"));
        constexpr int kEach = 6;
        const auto start = [&](QProcess &process, const Folder &folder, const QString &record, const QString &file) {
            // On one SQLite file both workstations share the folder; on a server each has its own.
            const QString dataDir = TestDatabase::onServer() ? folder.dir.path() : f.dir.path();
            QStringList arguments{u"replay"_s, u"--data-dir"_s, dataDir, u"--record"_s, record, u"--chunk"_s, u"97"_s};
            for (int k = 0; k < kEach; ++k)
                arguments << file;
            process.start(QStringLiteral(CBCDESK_BINARY), arguments + TestDatabase::arguments());
        };
        QProcess first;
        QProcess second;
        start(first, f, f.recordNo, f.file);
        start(second, other, secondRecord, secondFile);
        for (QProcess *process : {&first, &second}) {
            QVERIFY(process->waitForFinished(120000));
            QVERIFY2(process->exitCode() == 0,
                     (process->readAllStandardOutput() + process->readAllStandardError()).constData());
        }
        for (const auto &[record, sample] : {std::pair{f.recordNo, u"0012345"_s}, std::pair{secondRecord, u"0067890"_s}}) {
            QCOMPARE(f.count(u"SELECT count(*) FROM shuju WHERE hao = '%1' AND id2 = '%2'"_s.arg(record, sample)), kEach);
            QCOMPARE(f.count(u"SELECT count(*) FROM shuju WHERE hao = '%1'"_s.arg(record)), kEach);
        }
        QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju"_s), 2 * kEach * 20);
        // Every result set has its 20 items, none of another's.
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju WHERE (SELECT count(*) FROM bl_suju WHERE bl_suju.hao = "
                         "CAST(shuju.id AS TEXT)) <> 20"_s),
                 0);
    }

    // Transmissions as a real line delivers them. Two transmissions mixed into one cut store nothing and
    // are kept whole as a capture; histogram values that spell "KRZ" or "E:" store the whole histogram
    // and every value on its own parameter.
    void fixturesReplayAsTheyShould_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("storedSamples");
        QTest::newRow("lost WBC block, then a late start") << u"merged-lost-wbc-late-start.bin"_s << QStringList{};
        QTest::newRow("damaged PLT marker") << u"merged-damaged-plt-marker.bin"_s << QStringList{};
        QTest::newRow("damaged RBC marker") << u"merged-damaged-rbc-marker.bin"_s << QStringList{};
        QTest::newRow("KRZ among the RBC values") << u"krz-in-rbc.bin"_s << QStringList{u"0012345"_s};
        QTest::newRow("KRZ and E: among the PLT values") << u"krz-in-plt.bin"_s << QStringList{u"0012345"_s};
        QTest::newRow("KRZ and a line feed among the PLT values") << u"krz-then-lf-in-plt.bin"_s << QStringList{u"0012345"_s};
        QTest::newRow("KRZ and an ID: among the WBC values") << u"krz-in-wbc.bin"_s << QStringList{u"0012345"_s};
        QTest::newRow("three in a burst") << u"three-in-a-burst.bin"_s
                                          << QStringList{u"0012345"_s, u"0012346"_s, u"0012347"_s};
    }

    void fixturesReplayAsTheyShould()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, storedSamples);
        const QByteArray bytes = Fixture::file(file);
        Folder f;
        const QString path = f.write(file, bytes);
        for (const QString &chunk : {u"2048"_s, u"5"_s}) {
            const Run run = replay({u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo, u"--chunk"_s, chunk, path});
            cbc::DataStore store(TestDatabase::spec(f.folder));
            QStringList stored;
            for (QSqlQuery q = cbc::execSql(store.database(), u"SELECT id2 FROM shuju ORDER BY id"_s); q.next();)
                stored << q.value(0).toString();
            QCOMPARE(stored, storedSamples);
            const QStringList captures = QDir(f.folder.capturesDir()).entryList(QDir::Files);
            if (storedSamples.isEmpty()) {
                QVERIFY2(run.status == 1, qPrintable(run.out));
                QVERIFY2(run.out.contains(u"样本未导入"_s), qPrintable(run.out));
                QCOMPARE(captures.size(), 1);
                QFile capture(QDir(f.folder.capturesDir()).filePath(captures[0]));
                QVERIFY(capture.open(QIODevice::ReadOnly));
                QCOMPARE(capture.readAll(), bytes);
                QVERIFY(QDir(f.folder.capturesDir()).removeRecursively());
                continue;
            }
            QVERIFY2(run.status == 0, qPrintable(run.out));
            QVERIFY(captures.isEmpty());
            QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju"_s), 20 * storedSamples.size());
            // Each result set as its transmission carried it: the three histograms up to their real
            // "KRZ", the values of the fixture on their parameters.
            const QList<QByteArray> pieces = Fixture::pieces(bytes);
            QSqlQuery row = cbc::execSql(store.database(), u"SELECT id, \"RBC\", \"PLT\", \"WBC\", riqi FROM shuju ORDER BY id"_s);
            for (qsizetype k = 0; k < storedSamples.size(); ++k) {
                QVERIFY(row.next());
                QCOMPARE(row.value(1).toString(), Fixture::histogramText(pieces[3 * k]));
                QCOMPARE(row.value(2).toString(), Fixture::histogramText(pieces[3 * k + 1]));
                QCOMPARE(row.value(3).toString(), Fixture::histogramText(pieces[3 * k + 2]));
                QVERIFY(row.value(4).toString().startsWith(u" 2026-12-01 10:"_s));
                QStringList values;
                for (QSqlQuery items = cbc::execSql(store.database(), u"SELECT jiegou FROM bl_suju WHERE hao = :hao ORDER BY \"ID\""_s,
                                                    {{u":hao"_s, row.value(0).toString()}});
                     items.next();)
                    values << items.value(0).toString();
                QCOMPARE(values, Fixture::values());
            }
            cbc::execSql(store.database(), u"DELETE FROM shuju"_s);
            cbc::execSql(store.database(), u"DELETE FROM bl_suju"_s);
        }
    }

    // The sample line right after the real "KRZ", on its line, and in front of it, among the PLT and
    // among the WBC values, a "KRZ" followed by a value stored as an escape and one followed by a plain
    // value, with no line end up to the real "KRZ": one result set, its 20 values, and the whole
    // histograms, the inner "KRZ" with the values after them included.
    void krzAmongValuesBeforeTheSampleLine_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::newRow("2048") << u"2048"_s;
        QTest::newRow("5") << u"5"_s;
    }

    void krzAmongValuesBeforeTheSampleLine()
    {
        QFETCH(QString, chunk);
        const QString file = u"krz-then-escape-or-value-before-sample-line.bin"_s;
        const QByteArray bytes = Fixture::file(file);
        Folder f;
        const Run run = replay({u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo, u"--chunk"_s, chunk, f.write(file, bytes)});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY(run.out.contains(u"样本号 0012345，日期  2026-12-01 10:30:15"_s));
        QVERIFY(QDir(f.folder.capturesDir()).entryList(QDir::Files).isEmpty());
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju"_s), 1);
        QCOMPARE(f.count(u"SELECT count(*) FROM bl_suju"_s), 20);

        cbc::DataStore store(TestDatabase::spec(f.folder));
        QSqlQuery row = cbc::execSql(store.database(), u"SELECT id, id2, \"RBC\", \"PLT\", \"WBC\" FROM shuju"_s);
        QVERIFY(row.next());
        QCOMPARE(row.value(1).toString(), u"0012345"_s);
        const QList<QByteArray> pieces = Fixture::pieces(bytes);
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(row.value(2).toString(), Fixture::histogramText(pieces[0]));
        const QString plt = row.value(3).toString();
        const QString wbc = row.value(4).toString();
        QCOMPARE(plt, Fixture::histogramText(pieces[1]));
        QCOMPARE(wbc, Fixture::histogramText(pieces[2]));
        // The inner "KRZ", each with the value after it: 6 and 0 among the PLT values, 9 and 7 among the WBC.
        QCOMPARE(plt.count(u"KRZ"_s), 2);
        QVERIFY(plt.contains(u"KRZ\x06"_s) && plt.contains(u"KRZ\\0"_s));
        QCOMPARE(wbc.count(u"KRZ"_s), 2);
        QVERIFY(wbc.contains(u"KRZ\\t"_s) && wbc.contains(u"KRZ\x07"_s));
        QStringList values;
        for (QSqlQuery items = cbc::execSql(store.database(), u"SELECT jiegou FROM bl_suju WHERE hao = :hao ORDER BY \"ID\""_s,
                                            {{u":hao"_s, row.value(0).toString()}});
             items.next();)
            values << items.value(0).toString();
        QCOMPARE(values, Fixture::values());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such record") << QStringList{u"--record"_s, u"999"_s} << u"请选择病历"_s;
        QTest::newRow("record not a number") << QStringList{u"--record"_s, u"x1"_s} << u"请选择病历"_s;
        QTest::newRow("no record") << QStringList{} << u"请选择病历"_s;
        QTest::newRow("chunk too large") << QStringList{u"--record"_s, u"1"_s, u"--chunk"_s, u"4096"_s} << u"--chunk"_s;
        QTest::newRow("missing file") << QStringList{u"--record"_s, u"1"_s, u"/nonexistent/file.bin"_s} << u"无法读取"_s;
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Folder f;
        if (!arguments.contains(u"/nonexistent/file.bin"_s))
            arguments << f.file;
        const Run run = replay(QStringList{u"--data-dir"_s, f.dir.path()} + arguments);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(f.count(u"SELECT count(*) FROM shuju"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestReplayVerb)
#include "test_replayverb.moc"
