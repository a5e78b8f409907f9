/*
 * Tests the application log and the configured data folder. It checks which file names
 * removeOldFiles deletes relative to a given day, and that each logged event is one line of the
 * day's file. It also checks that logging never creates a missing data folder, and how
 * dataRootFromFiles takes data-dir from the first file that sets it. cleanup runs after every test
 * function and closes the log, so a log opened by one test does not carry into the next.
 */
#include "common/error.h"
#include "common/applog.h"
#include "common/datarootconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The daily log files and their keeping, and the data folder named by the configuration files.
class TestAppLog : public QObject
{
    Q_OBJECT

    static void touch(const QString &file, const QByteArray &text = {})
    {
        // Creates or truncates the file and writes the text. A failed QVERIFY here returns only
        // from this helper while still recording the failure.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    void cleanup() { cbc::applog::close(); }

    void oldFilesGoAfterNinetyDays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        // The day is fixed and passed in, so the results don't depend on when the test runs.
        const QDate today(2026, 12, 13);
        QTest::newRow("today") << cbc::applog::dailyFileName(today) << true;
        QTest::newRow("89 days ago") << cbc::applog::dailyFileName(today.addDays(-89)) << true;
        // The cut-off is 90 days: a file exactly 90 days old is removed while one 89 days old
        // stays.
        QTest::newRow("90 days ago") << cbc::applog::dailyFileName(today.addDays(-90)) << false;
        QTest::newRow("reception, a year ago") << cbc::applog::receptionFileName(today.addYears(-1)) << false;
        QTest::newRow("reception, yesterday") << cbc::applog::receptionFileName(today.addDays(-1)) << true;
        // Names that hold no valid date, or that lack the log's prefix, are never removed.
        QTest::newRow("not a date") << u"cbcdesk-20269999.log"_s << true;
        QTest::newRow("someone's notes") << u"notes-20200101.log"_s << true;
    }
    void oldFilesGoAfterNinetyDays()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        touch(dir.filePath(name));
        cbc::applog::removeOldFiles(dir.path(), QDate(2026, 12, 13));
        QCOMPARE(QFile::exists(dir.filePath(name)), kept);
    }

    void oneLinePerEventInTheDataFolderOnly()
    {
        QTemporaryDir dir;
        const QString logDir = dir.filePath(u"log"_s);
        cbc::applog::open(logDir);
        // The line break inside the message becomes " / ", so one event stays one line of the
        // file.
        cbc::applog::error(u"第一行\n第二行"_s);
        QFile file(logDir + u'/' + cbc::applog::dailyFileName(QDate::currentDate()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(u" [错误] 第一行 / 第二行"_s), qPrintable(lines[0]));

        // A data folder that is not there is not made by its log.
        cbc::applog::open(dir.filePath(u"gone/log"_s));
        // The log folder sits under the missing data folder, and writing to it must not create
        // that folder.
        cbc::applog::info(u"x"_s);
        QVERIFY(!QFile::exists(dir.filePath(u"gone"_s)));
    }

    void dataFolderFromTheConfigurationFiles_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        // A null string means that file is not written at all. With no data-dir anywhere, the
        // fallback is returned.
        QTest::newRow("none") << QString() << QString() << u"FALLBACK"_s;
        QTest::newRow("system only") << QString() << u"data-dir = /srv/lab\n"_s << u"/srv/lab"_s;
        QTest::newRow("user wins") << u"data-dir=/home/a/lab\n"_s << u"data-dir = /srv/lab\n"_s << u"/home/a/lab"_s;
        // A user file that lacks the key does not hide the system file's value.
        QTest::newRow("user file without data-dir") << u"# nothing here\nother = 1\n"_s << u"data-dir = /srv/lab\n"_s
                                                    << u"/srv/lab"_s;
        QTest::newRow("commented out") << u"# data-dir = /x\n"_s << QString() << u"FALLBACK"_s;
        // A leading ~ becomes the home folder, and the trailing slash is dropped.
        QTest::newRow("home") << u"data-dir = ~/lab/\n"_s << QString() << QDir::homePath() + u"/lab"_s;
    }
    void dataFolderFromTheConfigurationFiles()
    {
        QFETCH(QString, user);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString userFile = dir.filePath(u"user.conf"_s);
        const QString systemFile = dir.filePath(u"system.conf"_s);
        // isNull is tested rather than isEmpty, so only rows with a null string skip writing the
        // file.
        if (!user.isNull())
            touch(userFile, user.toUtf8());
        if (!system.isNull())
            touch(systemFile, system.toUtf8());
        QCOMPARE(cbc::dataRootFromFiles({userFile, systemFile}, u"FALLBACK"_s), expected);
    }

    void relativeDataFolderIsRefusedNamingTheFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"cbcdesk.conf"_s);
        touch(file, "data-dir = lab\n");
        try {
            cbc::dataRootFromFiles({file}, u"FALLBACK"_s);
            QFAIL("a relative data-dir was taken");
        } catch (const cbc::Error &e) {
            // The error must name the offending file and carry the phrase checked, so a user can
            // find the line to change.
            QVERIFY2(e.text().contains(file) && e.text().contains(u"绝对路径"_s), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "test_applog.moc"
