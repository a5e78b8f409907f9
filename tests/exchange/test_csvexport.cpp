/*
 * Runs the cbcdesk command-line export against a seeded database and checks the CSV file it
 * writes. The file must start with a UTF-8 byte order mark and use CRLF line ends. It must hold a
 * header plus one row per result item for each record in the span. A name with a comma and quotes
 * must be quoted the CSV way, and records outside the span must be left out. The nested Folder
 * builds a fresh data folder and database in a temporary directory for each test, and exportSpan
 * runs the command against it. Bad date options must fail with status 1, an error text and no
 * file.
 */
#include "app/provisioning.h"
#include "caserecords.h"
#include "commandrun.h"
#include "common/datafolder.h"
#include "records/datastore.h"
#include "testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// cbcdesk export: the result sets and items of a span of days as CSV a spreadsheet opens in Chinese.
class TestCsvExport : public QObject
{
    Q_OBJECT

    struct Folder
    {
        QTemporaryDir dir;
        cbc::DataFolder folder{dir.path()};
        QString csv = dir.filePath(u"out.csv"_s);

        Folder()
        {
            // Starts from an empty test database, so that the line count checked below comes only
            // from the three records added here.
            TestDatabase::empty();
            cbc::provisionDataFolder(folder, spec());
            cbc::DataStore store(spec());
            const QSqlDatabase db = store.database();
            // Two records in the span (one with a name a CSV must quote), one the day before.
            caserecords::addResultSet(db, caserecords::add(db, u"张三, \"小名\""_s, QDate(2026, 12, 12)), u"0001"_s);
            caserecords::addResultSet(db, caserecords::add(db, u"李四"_s, QDate(2026, 12, 13)), u"0002"_s);
            // This record falls on the day before the span, so none of its data may reach the
            // file.
            caserecords::addResultSet(db, caserecords::add(db, u"王五"_s, QDate(2026, 12, 11)), u"0003"_s);
        }
        cbc::ConnectionSpec spec() const { return TestDatabase::spec(folder); }
        // Both span ends are passed through as given, so the tests can also hand in malformed or
        // reversed days.
        CommandRun exportSpan(const QString &from, const QString &to) const
        {
            return runCbcdesk(QStringList{u"export"_s, u"--data-dir"_s, dir.path(), u"--from"_s, from, u"--to"_s, to,
                                          u"--csv"_s, csv} + TestDatabase::arguments());
        }
    };

private slots:
    void theSpansItemsWithABom()
    {
        Folder f;
        const CommandRun run = f.exportSpan(u"2026-12-12"_s, u"2026-12-13"_s);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QFile file(f.csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // These are the three bytes of the UTF-8 byte order mark, which lets a spreadsheet read
        // the Chinese text as UTF-8.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The byte order mark is cut off before decoding. SkipEmptyParts drops the empty piece
        // that follows the final CRLF.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // A header plus 20 item rows for each of the two result sets in the span makes 41 lines.
        QCOMPARE(lines.size(), 1 + 2 * 20);
        QVERIFY(lines[0].startsWith(u"病历号,姓名,性别"_s));
        // The field is quoted because it contains a comma and quotes, and each inner quote is
        // doubled.
        QVERIFY2(lines[1].contains(u",\"张三, \"\"小名\"\"\","_s), qPrintable(lines[1]));
        QVERIFY(lines[1].contains(u",WBC,白细胞,12.5,x10^9/L,4.0-10.0,↑"_s));
        QVERIFY(lines[21].contains(u",李四,"_s));
        // The raw bytes are searched, so the record from the day before may not appear anywhere in
        // the file.
        QVERIFY(!bytes.contains("王五"));
    }

    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("not a day") << u"12/12/2026"_s << u"2026-12-13"_s;
        QTest::newRow("span backwards") << u"2026-12-13"_s << u"2026-12-12"_s;
    }
    void badOptionsAreRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        Folder f;
        const CommandRun run = f.exportSpan(from, to);
        QCOMPARE(run.status, 1);
        QVERIFY(!run.err.isEmpty());
        // A refused export must not leave even an empty or partial file behind.
        QVERIFY(!QFile::exists(f.csv));
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csvexport.moc"
