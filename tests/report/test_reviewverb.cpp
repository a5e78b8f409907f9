/*
 * Runs cbcdesk's review verb as a child process against a data folder and checks both its refusals
 * and what the printed report shows. Each test builds a fresh Folder holding the analyzer fixture,
 * a reviewer (审核) and a technician (检验), and the id of the stored result set. review() feeds the
 * password on standard input. state() reopens the store to read back who stored and who reviewed
 * the set. printed() renders the record's PDF and extracts its text with pdftotext, so the tests
 * see what a reader of the report would see.
 */
#include "db/tables.h"
#include "records/review.h"
#include "records/useraccounts.h"
#include "reportfolder.h"
#include "signedin.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// The review of a result set from the command line, and what the report prints of it, read back from
// the PDF as a user would.
class TestReviewVerb : public QObject
{
    Q_OBJECT

    // A data folder with the analyzer fixture stored under its case record, and a user of each role.
    struct Folder : ReportFolder
    {
        QString setId;

        Folder()
        {
            storeResultSet();
            cbc::DataStore store(spec());
            cbc::UserAccounts users(store);
            signInAs(store, u"管理"_s); // users are added by an administrator
            users.addUser(u"李审核"_s, u"password-2"_s, u"审核"_s);
            users.addUser(u"张检验"_s, u"password-3"_s, u"检验"_s);
            // Takes the id from the first row of shuju, the set that storeResultSet stored. The
            // refusals rows later put this id in place of their SET placeholder.
            QSqlQuery q = cbc::execSql(store.database(), u"SELECT id FROM shuju"_s);
            q.next();
            setId = q.value(0).toString();
        }

        Run review(const QString &record, const QString &set, const QString &user, const QByteArray &password) const
        {
            // The password goes in as one line on standard input, ended by a newline. The shared
            // database arguments are appended after the verb's own arguments.
            return runCbcdesk(QStringList{u"review"_s, u"--data-dir"_s, dir.path(), u"--record"_s, record, u"--set"_s, set,
                                          u"--user"_s, user} + TestDatabase::arguments(),
                              password + '\n');
        }

        // The report as pdftotext reads it, without blanks.
        QString printed() const
        {
            const QString pdf = path(u"report.pdf"_s);
            const Run run = report({u"--record"_s, recordNo, u"--pdf"_s, pdf});
            if (run.status != 0)
                qWarning() << run.out << run.err;
            QProcess process;
            process.start(u"pdftotext"_s, {pdf, u"-"_s});
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput()).remove(QRegularExpression(u"\\s+"_s));
        }

        cbc::ReviewState state() const
        {
            cbc::DataStore store(spec());
            // value() unwraps the lookup, so the set id must exist in the store.
            return cbc::ReviewRepository(store.db()).stateOf(setId.toLongLong()).value();
        }
    };

private slots:
    // NO and SET are placeholders that refusals replaces with the folder's record number and set
    // id. Rows that give 999, 4711 or an empty set name things that do not exist instead.
    void refusals_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << u"NO"_s << u"SET"_s << u"李审核"_s << QByteArray("password-3") << u"密码错误"_s;
        // An unknown user gets the same message as a wrong password.
        QTest::newRow("unknown user") << u"NO"_s << u"SET"_s << u"王五"_s << QByteArray("password-2") << u"密码错误"_s;
        QTest::newRow("technician") << u"NO"_s << u"SET"_s << u"张检验"_s << QByteArray("password-3") << u"权限不足"_s;
        QTest::newRow("result set of no such record") << u"NO"_s << u"4711"_s << u"李审核"_s << QByteArray("password-2")
                                                       << u"没有结果记录 4711"_s;
        QTest::newRow("unknown record") << u"999"_s << u"SET"_s << u"李审核"_s << QByteArray("password-2") << u"请选择病历"_s;
        // The empty set gives replace() nothing to match, so --set is passed with an empty value,
        // and stderr must name the option.
        QTest::newRow("no set") << u"NO"_s << QString() << u"李审核"_s << QByteArray("password-2") << u"--set"_s;
    }

    // Exit status 1 with a message in Chinese, and the result set stays unreviewed.
    void refusals()
    {
        QFETCH(QString, record);
        QFETCH(QString, set);
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(QString, message);
        Folder f;
        const ReportFolder::Run run = f.review(record.replace(u"NO"_s, f.recordNo), set.replace(u"SET"_s, f.setId), user, password);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Even after a refused review, the stored state must still read as not reviewed.
        QVERIFY(!f.state().reviewed());
    }

    void anUnreviewedReportIsMarkedUntilReviewed()
    {
        Folder f;
        // The name of the user who stored the set must print as 检验者, both before and after the
        // review.
        const QString storedBy = f.state().storedBy;
        QVERIFY(!storedBy.isEmpty());
        QString text = f.printed();
        QVERIFY2(text.contains(u"未审核"_s), qPrintable(text));
        QVERIFY2(text.contains(u"检验者:"_s + storedBy), qPrintable(text));

        const ReportFolder::Run run = f.review(f.recordNo, f.setId, u"李审核"_s, "password-2");
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        const cbc::ReviewState state = f.state();
        QCOMPARE(state.reviewedBy, u"李审核"_s);
        // The verb's output repeats the review time exactly as it was stored.
        QVERIFY(run.out.contains(state.reviewedAt));

        text = f.printed();
        QVERIFY2(!text.contains(u"未审核"_s), qPrintable(text));
        QVERIFY2(text.contains(u"审核者:李审核"_s + QString(state.reviewedAt).remove(u' ')), qPrintable(text));
        QVERIFY2(text.contains(u"检验者:"_s + storedBy), qPrintable(text));
    }

    // 设置 may let unreviewed reports print without the mark.
    void theSettingsMayPrintUnreviewedReportsPlainly()
    {
        Folder f;
        {
            cbc::DataStore store(f.spec());
            // The store sits in its own scope, so it is closed before printed() runs the report
            // process.
            cbc::execSql(store.database(), u"UPDATE reportname SET %1 = 1"_s.arg(cbc::tables::Settings::printUnreviewed));
        }
        const QString text = f.printed();
        // Finding the patient's name shows that a report was actually printed. Otherwise, the
        // missing mark alone would also pass for an empty or failed PDF.
        QVERIFY2(text.contains(u"白血明"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"未审核"_s), qPrintable(text));
    }
};

QTEST_MAIN(TestReviewVerb)
#include "test_reviewverb.moc"
