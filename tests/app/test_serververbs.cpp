/*
 * Runs cbcdesk as a child process against the PostgreSQL test server, then checks the exit status,
 * the output streams and the rows left on the server. The init test empties the server database,
 * expects one init to set it up, and expects a second init to be refused without changing
 * anything. The password tests set PGPASSWORD to a wrong secret and require that it never appears
 * in any output. The receive test creates the schema first, so the refusal comes from the
 * case-record lookup.
 */
#include "caserecords.h"
#include "common/error.h"
#include "app/station/catalogueranges.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "testdatabase.h"

#include <QDir>
#include "commandrun.h"
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The command-line verbs on a PostgreSQL server (--database): init sets up an empty server database
// once, and no error text ever carries the password that libpq was given.
class TestServerVerbs : public QObject
{
    Q_OBJECT

    using Run = CommandRun;

    // Forwards to runCbcdesk; input goes to standard input, and the environment defaults to the
    // test's own.
    static Run run(const QStringList &arguments, const QByteArray &input = {},
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        return runCbcdesk(arguments, input, environment);
    }

    // Opens a store on the server spec (no data folder) for each count and returns the single
    // value the statement selects.
    static int count(const QString &statement)
    {
        const cbc::DataStore store(TestDatabase::spec(QString()));
        return caserecords::countOf(store, statement);
    }

private slots:
    void initTestCase()
    {
        // Fails rather than skips when no server is configured.
        QVERIFY2(TestDatabase::onServer(), "runs against the throwaway server of ctest's postgres_shared fixture");
    }

    void initSetsUpAnEmptyServerDatabaseOnce()
    {
        // Emptied first, so init finds no database on the server.
        TestDatabase::empty();
        QTemporaryDir dir;
        const QString first = dir.path() + u"/first"_s;
        const Run made = run({u"init"_s, u"--data-dir"_s, first, u"--user"_s, u"admin"_s, u"--database"_s,
                              TestDatabase::serverUrl()},
                             "Secret-1\n");
        QVERIFY2(made.status == 0, qPrintable(made.err));
        QVERIFY(cbc::databaseExists(TestDatabase::spec(QString())));
        QVERIFY(QFile::exists(first + u"/shuju/report.xml"_s));
        QCOMPARE(count(u"SELECT count(*) FROM mima"_s), 1);
        // After init: one mima row and 20 mb rows, compared again after the refused second init.
        QCOMPARE(count(u"SELECT count(*) FROM mb"_s), 20);

        // A second workstation's init finds the database set up: refused, nothing changed, no folder made.
        const QString second = dir.path() + u"/second"_s;
        const Run refused = run({u"init"_s, u"--data-dir"_s, second, u"--user"_s, u"other"_s, u"--database"_s,
                                 TestDatabase::serverUrl()},
                                "Secret-2\n");
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"数据库已存在"_s), qPrintable(refused.err));
        // The refused init does not even create its data folder.
        QVERIFY(!QFileInfo::exists(second));
        QCOMPARE(count(u"SELECT count(*) FROM mima"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM mb"_s), 20);
    }

    // libpq takes PGPASSWORD before the pgpass file: a wrong one fails every verb, whose message names
    // the failure but never the password.
    void passwordNeverInErrorTexts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString url = TestDatabase::serverUrl();
        // Keeps the URL up to its last '/' and puts nosuchdb as the database name.
        const QString otherDatabase = url.left(url.lastIndexOf(u'/')) + u"/nosuchdb"_s;
        QTest::newRow("init") << QStringList{u"init"_s, u"--user"_s, u"admin"_s, u"--database"_s, url};
        QTest::newRow("replay") << QStringList{u"replay"_s, u"--record"_s, u"1"_s, u"--database"_s, url,
                                               QStringLiteral(CBCDESK_IMPORT_FIXTURES "/transmission.bin")};
        QTest::newRow("receive") << QStringList{u"receive"_s, u"--port"_s, u"/dev/null"_s, u"--record"_s, u"1"_s,
                                                u"--database"_s, url};
        QTest::newRow("report") << QStringList{u"report"_s, u"--record"_s, u"1"_s, u"--pdf"_s, u"r.pdf"_s,
                                               u"--database"_s, otherDatabase};
        // Puts the wrong secret into the URL as the user's password; this only changes the URL if
        // it contains "cbc@".
        QTest::newRow("password typed into the address")
            << QStringList{u"replay"_s, u"--record"_s, u"1"_s, u"--database"_s,
                           QString(url).replace(u"cbc@"_s, u"cbc:Wrong-Secret-7@"_s)};
    }
    void passwordNeverInErrorTexts()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PGPASSWORD"_s, u"Wrong-Secret-7"_s);
        // --data-dir comes before the verb here; Secret-1 is offered on standard input to any verb
        // that prompts.
        const Run failed = run(QStringList{u"--data-dir"_s, dir.path()} + arguments, "Secret-1\n", environment);
        QVERIFY(failed.status != 0);
        QVERIFY2(!failed.err.trimmed().isEmpty(), "the failure is told");
        QVERIFY2(!(failed.out + failed.err).contains(u"Wrong-Secret-7"_s), qPrintable(failed.out + failed.err));
    }

    void receiveWorksOnTheServer()
    {
        TestDatabase::empty();
        // The schema is created, so receive gets past the database and fails on case record 1,
        // which is not on the server.
        cbc::DataStore::createDatabase(TestDatabase::spec(QString()), cbc::catalogueRanges());
        QTemporaryDir dir;
        // The case record is looked up on the server: none there yet.
        const Run run = this->run({u"receive"_s, u"--data-dir"_s, dir.path(), u"--port"_s, u"/dev/null"_s,
                                   u"--record"_s, u"1"_s, u"--database"_s, TestDatabase::serverUrl()});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"请选择病历"_s), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestServerVerbs)
#include "test_serververbs.moc"
