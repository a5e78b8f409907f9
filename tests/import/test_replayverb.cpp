#include "common/datafolder.h"
#include "importrig.h"

#include <QProcess>

using namespace Qt::StringLiterals;

// cbcdesk replay: the captured bytes through the same reception, driver and stages, into the data
// folder's database, with what was stored printed.
class TestReplayVerb : public QObject
{
    Q_OBJECT

    struct Run
    {
        int status;
        QString out;
        QString err;
    };

    static Run replay(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(CBCDESK_BINARY), QStringList{u"replay"_s} + arguments);
        process.waitForFinished(120000);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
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
            cbc::DataStore::createDatabase(cbc::ConnectionSpec::sqlite(folder.databaseFile()), cbc::catalogueRanges());
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(folder.databaseFile()));
            recordNo = testsupport::addCaseRecord(store);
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
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(folder.databaseFile()));
            return testsupport::count(store, statement);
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
