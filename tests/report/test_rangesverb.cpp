/*
 * Runs the cbcdesk `ranges` verb as a child process against a ReportFolder that also holds two
 * accounts, one 管理员 and one 检验. Folder::ranges builds the command line and passes the password as
 * input. stored() reads the range table back through PatientRangeRepository, and printed() renders
 * the case record to PDF and flattens pdftotext's output. The tests round-trip the example CSV and
 * check that each refused import leaves the table as it was. They also follow a critical PLT value
 * from replay through acknowledgement onto the printed report.
 */
#include "analyzer/rangecsv.h"
#include "records/criticalvalues.h"
#include "records/patientranges.h"
#include "records/useraccounts.h"
#include "caserecords.h"
#include "reportfolder.h"
#include "signedin.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

// cbcdesk ranges export / import, and what a critical value does on the command line and the report.
class TestRangesVerb : public QObject
{
    Q_OBJECT

    struct Folder : ReportFolder
    {
        Folder()
        {
            cbc::DataStore store(spec());
            // The two accounts are added while signed in as 管理. The admin account is the one the
            // import tests later authenticate as.
            signInAs(store, u"管理"_s);
            cbc::UserAccounts users(store);
            users.addUser(u"管理"_s, u"password-1"_s, u"管理员"_s);
            users.addUser(u"张检验"_s, u"password-3"_s, u"检验"_s);
        }

        // user and password default to empty, which the refusal rows use to leave out --user.
        Run ranges(const QString &action, const QString &file, const QString &user = {}, const QByteArray &password = {}) const
        {
            // The verb's action and file come first; --user is appended only when a user is given,
            // and the database options last.
            QStringList arguments{u"ranges"_s, action, file, u"--data-dir"_s, dir.path()};
            if (!user.isEmpty())
                arguments << u"--user"_s << user;
            // The password goes in as one line of input, ended by a newline.
            return runCbcdesk(arguments + TestDatabase::arguments(), password + '\n');
        }

        // Returns the written file's path, so a call can be nested straight into ranges(). The
        // QFile closes when it goes out of scope, after fileName() was taken.
        QString write(const QString &name, const QByteArray &bytes) const
        {
            QFile file(path(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        }

        QList<cbc::ReferenceRange> stored() const
        {
            cbc::DataStore store(spec());
            return cbc::PatientRangeRepository(store.db()).all();
        }

        QString printed() const
        {
            const QString pdf = path(u"report.pdf"_s);
            const Run run = report({u"--record"_s, recordNo, u"--pdf"_s, pdf});
            // A failed report run only warns, so the following pdftotext output, probably empty,
            // makes the calling assertion fail with the run's output logged.
            if (run.status != 0)
                qWarning() << run.out << run.err;
            QProcess process;
            process.start(u"pdftotext"_s, {pdf, u"-"_s});
            process.waitForFinished(60000);
            // All whitespace is removed, so text laid out as separate runs compares as one string.
            // This is why later expectations have no spaces between a name and its time.
            return QString::fromUtf8(process.readAllStandardOutput()).remove(QRegularExpression(u"\\s+"_s));
        }
    };

    static QByteArray exampleFile()
    {
        QFile file(QStringLiteral(CBCDESK_RESOURCES "/reference-ranges-example.csv"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void theExampleImportsAndExportsAgain()
    {
        Folder f;
        const Folder::Run empty = f.ranges(u"export"_s, f.path(u"empty.csv"_s));
        QCOMPARE(empty.status, 0);
        QFile emptyFile(f.path(u"empty.csv"_s));
        QVERIFY(emptyFile.open(QIODevice::ReadOnly));
        // An export of an empty table must equal what rangesToCsv writes for no ranges.
        QCOMPARE(emptyFile.readAll(), cbc::rangesToCsv({}));

        const Folder::Run imported = f.ranges(u"import"_s, f.write(u"example.csv"_s, exampleFile()), u"管理"_s, "password-1");
        QVERIFY2(imported.status == 0, qPrintable(imported.out + imported.err));
        // Parsed ranges are compared, not bytes, so the import may store the example in any form
        // that parses back to the same list.
        QCOMPARE(f.stored(), cbc::rangesFromCsv(exampleFile()));

        QCOMPARE(f.ranges(u"export"_s, f.path(u"again.csv"_s)).status, 0);
        QFile again(f.path(u"again.csv"_s));
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The re-export is compared after parsing too, closing the round trip file → table → file.
        QCOMPARE(cbc::rangesFromCsv(again.readAll()), f.stored());
    }

    // Exit 1 with the reason, and the stored table stays as it was.
    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("message");
        // One valid PLT row with critical_low 20 and no critical_high, shared by every refusal
        // row, so each row fails only for its own reason.
        const QByteArray good = "code,sex,age_from,age_to,low,high,critical_low,critical_high\nPLT,,,,100,300,20,\n";
        QTest::newRow("technician") << good << u"张检验"_s << QByteArray("password-3") << u"权限不足"_s;
        QTest::newRow("wrong password") << good << u"管理"_s << QByteArray("password-3") << u"密码错误"_s;
        QTest::newRow("no user") << good << QString() << QByteArray() << u"--user"_s;
        QTest::newRow("bad line") << QByteArray(good + "HGB,男,18y,,175,130,,\n") << u"管理"_s << QByteArray("password-1")
                                  << u"第 3 行：下限 175 不小于上限 130"_s;
    }

    void importRefusals()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(QString, message);
        Folder f;
        const QByteArray before = "code,sex,age_from,age_to,low,high,critical_low,critical_high\nWBC,,,,4,10,,\n";
        // The table is seeded with a WBC range first, so the final comparison shows the refused
        // import neither replaced nor cleared it.
        QCOMPARE(f.ranges(u"import"_s, f.write(u"before.csv"_s, before), u"管理"_s, "password-1").status, 0);
        const Folder::Run run = f.ranges(u"import"_s, f.write(u"new.csv"_s, csv), user, password);
        QCOMPARE(run.status, 1);
        // The message may arrive on either output stream.
        QVERIFY2(run.err.contains(message) || run.out.contains(message), qPrintable(run.out + run.err));
        QCOMPARE(f.stored(), cbc::rangesFromCsv(before));
    }

    // The fixture's PLT of 95 is critical below 100: replay says so on a line of its own, the report
    // prints "↓↓", and once acknowledged who was told and when.
    void aCriticalValueIsSaidAndPrinted()
    {
        Folder f;
        // A PLT range of 125–350 with critical_low 100; the fixture's 95 falls below both.
        const QByteArray csv = "code,sex,age_from,age_to,low,high,critical_low,critical_high\nPLT,,,,125,350,100,\n";
        QCOMPARE(f.ranges(u"import"_s, f.write(u"critical.csv"_s, csv), u"管理"_s, "password-1").status, 0);
        const Folder::Run replay = ReportFolder::cbcdesk({u"replay"_s, u"--data-dir"_s, f.dir.path(), u"--record"_s, f.recordNo,
                                                          QStringLiteral(CBCDESK_IMPORT_FIXTURES "/transmission.bin")});
        QCOMPARE(replay.status, 0);
        // Splitting into lines makes the check require 危急值 at the very start of a line, not just
        // anywhere in the output.
        const QStringList lines = replay.out.split(u'\n');
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [](const QString &line) { return line.startsWith(u"危急值"_s) && line.contains(u"PLT 95 ↓↓"_s); }),
                 qPrintable(replay.out));
        QString text = f.printed();
        QVERIFY2(text.contains(u"↓↓"_s), qPrintable(text));
        // Before any acknowledgement the report carries no notification line.
        QVERIFY(!text.contains(u"危急值已通知"_s));

        {
            cbc::DataStore store(f.spec());
            QSqlQuery set = cbc::execSql(store.database(), u"SELECT id FROM shuju"_s);
            QVERIFY(set.next());
            // The acknowledgement is made as 张检验, with the store's history and a fixed time, so
            // the printed notice has known text.
            store.setCurrentUser(u"张检验"_s);
            cbc::CriticalValueRepository(store.db())
                .acknowledge(set.value(0).toLongLong(), u"刘医生"_s, store.history(), QDateTime(QDate(2026, 12, 13), QTime(10, 15)));
        }
        text = f.printed();
        // The doctor's name, date and time run together here because printed() removed the
        // whitespace.
        QVERIFY2(text.contains(u"危急值已通知：刘医生2026-12-1310:15:00"_s), qPrintable(text));
    }

    // An age that cannot be read is said once on the paper, not after every range, which would run
    // off the page; the stored range texts keep the note.
    void anUnreadableAgeIsSaidOnceOnThePaper()
    {
        Folder f;
        const QByteArray csv = "code,sex,age_from,age_to,low,high,critical_low,critical_high\nHGB,男,18y,,130,175,,\n";
        QCOMPARE(f.ranges(u"import"_s, f.write(u"adults.csv"_s, csv), u"管理"_s, "password-1").status, 0);
        {
            cbc::DataStore store(f.spec());
            // An age text that no range bound can be read against, set before the result set is
            // stored so the ranges are judged without an age.
            cbc::execSql(store.database(), u"UPDATE x SET age = '成年'"_s);
        }
        f.storeResultSet();
        {
            cbc::DataStore store(f.spec());
            // Only one stored result row's range text carries the note.
            QCOMPARE(caserecords::countOf(store.database(), u"SELECT count(*) FROM bl_suju WHERE fanwei LIKE '%年龄无法识别%'"_s), 1);
        }
        const QString text = f.printed();
        QCOMPARE(text.count(u"年龄无法识别，按通用范围判断"_s), 1);
        // A result printed with the 110.0-170.0 range, not the imported adult range of 130–175.
        QVERIFY2(text.contains(u"135g/L110.0-170.0"_s), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestRangesVerb)
#include "test_rangesverb.moc"
