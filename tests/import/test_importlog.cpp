#include "common/applog.h"
#include "importrig.h"

#include "commandrun.h"
#include <QDate>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// What an import leaves in the day's log and reception log: the outcome under the case record's
// number, never a patient's value; Start refused and why; the journal's priority prefix only when
// standard error is the journal's stream.
class TestImportLog : public QObject
{
    Q_OBJECT

    static QString read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QString dayLog(const QString &logDir) { return read(logDir + u'/' + cbc::applog::dailyFileName(QDate::currentDate())); }

    // The values stored for the result sets of the rig that could not be mistaken for a time or a count.
    static QStringList distinctiveValues(ImportRig &rig)
    {
        QStringList values;
        QSqlQuery q = rig.sql(u"SELECT jiegou FROM bl_suju"_s);
        while (q.next()) {
            const QString value = q.value(0).toString();
            if (value.contains(u'.') && value.size() >= 4)
                values << value;
        }
        return values;
    }

private slots:
    void cleanup() { cbc::applog::close(); }

    void storedImportNamesTheRecordOnly()
    {
        ImportRig rig;
        const QString logDir = rig.t.dir.path() + u"/log"_s;
        cbc::applog::open(logDir);
        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.stored.size(), 1);

        const QString log = dayLog(logDir);
        QVERIFY2(log.contains(u"已保存结果：病历 %1，结果 %2"_s.arg(rig.recordNo).arg(rig.stored[0].id)), qPrintable(log));
        const QStringList values = distinctiveValues(rig);
        QVERIFY(!values.isEmpty());
        for (const QString &value : values)
            QVERIFY2(!log.contains(value), qPrintable(value));
        QVERIFY(!log.contains(rig.stored[0].sampleId));

        // The reception log holds what arrived, as the window's reception log shows it.
        const QString reception = read(logDir + u'/' + cbc::applog::receptionFileName(QDate::currentDate()));
        QVERIFY(reception.contains(QString::fromLatin1(Fixture::marker("WBC"))));
    }

    void failedImportAndRefusedStartAreLogged()
    {
        ImportRig rig;
        const QString logDir = rig.t.dir.path() + u"/log"_s;
        cbc::applog::open(logDir);
        rig.recordNo.clear();
        QVERIFY_THROWS_EXCEPTION(cbc::StartRefusal, rig.station.start());
        rig.deliver(Fixture::get().bytes);
        rig.advance(6000);
        QCOMPARE(rig.failures.size(), 1);
        rig.recordNo = u"1"_s;
        QVERIFY_THROWS_EXCEPTION(cbc::StartRefusal, rig.station.startOnPort(u"/nonexistent/ttyCBC"_s));

        const QString log = dayLog(logDir);
        QVERIFY2(log.contains(u"[警告] 开始被拒绝：请选择病历"_s), qPrintable(log));
        QVERIFY2(log.contains(u"[错误] 导入失败："_s), qPrintable(log));
        QVERIFY2(log.contains(u"开始被拒绝：通讯端口错误"_s) && log.contains(u"/nonexistent/ttyCBC"_s), qPrintable(log));
        QVERIFY(!log.contains(u"串口已打开"_s));
    }

    // Under systemd the same lines reach the journal through standard error, with their priority.
    void journalGetsTheLinesWhenStderrIsItsStream_data()
    {
        QTest::addColumn<bool>("underJournal");
        QTest::newRow("journal") << true;
        QTest::newRow("terminal") << false;
    }
    void journalGetsTheLinesWhenStderrIsItsStream()
    {
        QFETCH(bool, underJournal);
        QTemporaryDir dir;
        const QString errFile = dir.filePath(u"stderr"_s);
        QFile(errFile).open(QIODevice::WriteOnly);
        struct stat st {};
        QCOMPARE(stat(QFile::encodeName(errFile).constData(), &st), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Another stream's numbers: stderr is not the journal.
        environment.insert(u"JOURNAL_STREAM"_s, underJournal ? u"%1:%2"_s.arg(st.st_dev).arg(st.st_ino) : u"1:1"_s);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setStandardErrorFile(errFile);
        process.start(QStringLiteral(CBCDESK_BINARY), {u"check"_s, u"--data-dir"_s, dir.filePath(u"none"_s)});
        QVERIFY(process.waitForFinished(60000));
        const QString err = read(errFile);
        QVERIFY2(err.contains(u">cbcdesk check "_s) == underJournal, qPrintable(err));
        // The log lives in the data folder and never makes one.
        QVERIFY(!QFile::exists(dir.filePath(u"none"_s)));
    }
};

QTEST_GUILESS_MAIN(TestImportLog)
#include "test_importlog.moc"
