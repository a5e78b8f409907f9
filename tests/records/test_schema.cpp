#include "caserecords.h"
#include "analyzer/catalogue.h"
#include "common/error.h"
#include "common/markerprefix.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "tempstore.h"
#include "testdatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void newDatabaseHasTablesFieldsAndIndexes()
    {
        TempStore t;
        QSqlDatabase db = t.store->database();
        const QStringList tables = db.tables();
        for (const auto &table : {u"x"_s, u"shuju"_s, u"bl_suju"_s, u"reportname"_s, u"mima"_s, u"mb"_s})
            QVERIFY2(tables.contains(table), qPrintable(table));
        const QSqlRecord x = db.record(u"x"_s);
        for (const auto &field : {u"no"_s, u"name"_s, u"date"_s, u"PatientID"_s, u"Abnormal wave"_s, u"PCA(W)"_s,
                                  u"超声号"_s, u"adrre"_s})
            QVERIFY2(x.indexOf(field) >= 0, qPrintable(field));
        // The eight columns of a result set, the three of its review and the mark of a control rejection.
        QCOMPARE(db.record(u"shuju"_s).count(), 8 + 3 + 1);
        for (const auto &field : {u"stored_by"_s, u"reviewed_by"_s, u"reviewed_at"_s, u"qc_out_of_control"_s})
            QVERIFY2(db.record(u"shuju"_s).indexOf(field) >= 0, qPrintable(field));
        QCOMPARE(db.record(u"bl_suju"_s).count(), 8);
        QVERIFY(db.record(u"mima"_s).indexOf(u"密码"_s) >= 0);

        QSqlQuery q(db);
        QVERIFY(q.exec(TestDatabase::onServer()
                           ? u"SELECT indexname FROM pg_indexes WHERE schemaname = 'public'"_s
                           : u"SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"_s));
        QStringList indexes;
        while (q.next())
            indexes << q.value(0).toString();
        QVERIFY(indexes.contains(u"x_date"_s));
        QVERIFY(indexes.contains(u"shuju_hao"_s));
        QVERIFY(indexes.contains(u"bl_suju_hao"_s));
        QCOMPARE(cbc::Schema::version(db), cbc::Schema::currentVersion());
    }

    void rangesFollowTheCatalogue()
    {
        TempStore t;
        cbc::Dataset &mb = t.store->ranges();
        int k = 0;
        for (mb.first(); !mb.atEnd(); mb.next(), ++k) {
            const auto &entry = cbc::catalogue()[size_t(k)];
            QCOMPARE(mb.text(u"bioati"_s), entry.code);
            QCOMPARE(mb.text(u"vv"_s) + u'-' + mb.text(u"max"_s), entry.range);
        }
        QCOMPARE(k, 20);
        mb.first();
        QCOMPARE(mb.text(u"vv"_s), u"4.0"_s);
        QCOMPARE(mb.text(u"max"_s), u"10.0"_s);
    }

    void oneSettingsRowWithMarkerPrefix()
    {
        TempStore t;
        cbc::Dataset &settings = t.store->settings();
        QCOMPARE(settings.rowCount(), 1);
        QCOMPARE(settings.text(u"markerprefix"_s), QString::fromLatin1(cbc::kDefaultMarkerPrefix));
        QVERIFY(!settings.text(u"coma1"_s).isEmpty());
    }

    void existingDatabaseIsNeverReplaced()
    {
        TempStore t;
        cbc::execSql(t.store->database(), u"INSERT INTO x (name) VALUES ('张三')"_s);
        t.store.reset();
        QVERIFY(cbc::databaseExists(t.connection()));
        QFile f(t.file);
        const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::DataStore::createDatabase(t.connection(), cbc::catalogueRanges()));
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
        cbc::DataStore store(t.connection());
        QCOMPARE(caserecords::countOf(store.database(), u"SELECT count(*) FROM x WHERE name = '张三'"_s), 1);
    }

    // The upgrade steps run in one transaction: a step that fails leaves no table of ours behind.
    void failedUpgradeLeavesNothing()
    {
        QTemporaryDir dir;
        const cbc::ConnectionSpec spec = TestDatabase::spec(dir.path() + u"/main.db"_s);
        TestDatabase::empty();
        const QString name = cbc::openConnection(spec, u"clash"_s, true);
        cbc::execSql(QSqlDatabase::database(name, false), u"CREATE TABLE mb (other TEXT)"_s); // the last table clashes
        try {
            cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
            QFAIL("the clashing table must stop the upgrade");
        } catch (const cbc::Error &e) {
            QVERIFY(!e.text().isEmpty());
        }
        const QStringList tables = QSqlDatabase::database(name, false).tables();
        cbc::closeConnection(name);
        QCOMPARE(tables, QStringList{u"mb"_s});
    }

    void unreadableDatabaseFailsWithItsOwnText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedText");
        // A file that is not ours is refused as such and never written: an empty one used to grow to 4,096
        // bytes when the journal was switched before the check.
        QTest::newRow("empty file") << QByteArray() << u"不是本程序的数据库"_s;
        QTest::newRow("not a database") << QByteArray(4096, 'z') << u"不是本程序的数据库"_s;
        QByteArray header("SQLite format 3\0", 16);
        QTest::newRow("corrupt") << header + QByteArray(4080, '\xff') << u"database"_s;
    }
    void unreadableDatabaseFailsWithItsOwnText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedText);
        QTemporaryDir dir;
        const QString file = dir.path() + u"/main.db"_s;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        try {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(file));
            QFAIL("opening must fail");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(expectedText), qPrintable(e.text()));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void missingFileIsNotCreated()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + u"/main.db"_s;
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::DataStore store(cbc::ConnectionSpec::sqlite(file)));
        QVERIFY(!QFile::exists(file));
    }

    void foreignDatabaseIsRefusedUnchanged()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + u"/main.db"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec(u"CREATE TABLE other (a)"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
        const QByteArray before = fileBytes(file);
        try {
            cbc::DataStore store(cbc::ConnectionSpec::sqlite(file));
            QFAIL("opening must fail");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(u"不是本程序的数据库"_s), qPrintable(e.text()));
        }
        QCOMPARE(fileBytes(file), before);
    }

    // A database of ours that lost a table or a column the program uses is refused at open, naming what
    // is missing, instead of failing later in the middle of an import.
    void incompleteSqliteFileIsRefusedNamingWhatIsMissing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("table mb") << u"DROP TABLE mb"_s << u"表 mb"_s;
        QTest::newRow("table bl_suju") << u"DROP TABLE bl_suju"_s << u"表 bl_suju"_s;
        QTest::newRow("column shuju.RBC") << u"ALTER TABLE shuju DROP COLUMN RBC"_s << u"表 shuju 的列 RBC"_s;
        QTest::newRow("column x.yongyao") << u"ALTER TABLE x DROP COLUMN yongyao"_s << u"表 x 的列 yongyao"_s;
    }
    void incompleteSqliteFileIsRefusedNamingWhatIsMissing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expectedText);
        QTemporaryDir dir;
        const QString file = dir.path() + u"/main.db"_s;
        const cbc::ConnectionSpec spec = cbc::ConnectionSpec::sqlite(file);
        cbc::DataStore::createDatabase(spec, cbc::catalogueRanges());
        {
            cbc::DataStore damaged(spec);
            QSqlDatabase db = damaged.database();
            cbc::execSql(db, damage);
            cbc::execSql(db, u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        }
        const QByteArray before = fileBytes(file);
        try {
            cbc::DataStore store(spec);
            QFAIL("opening must fail");
        } catch (const cbc::Error &e) {
            QVERIFY2(e.text().contains(expectedText), qPrintable(e.text()));
            QVERIFY2(e.text().contains(u"不完整"_s), qPrintable(e.text()));
        }
        QCOMPARE(fileBytes(file), before);
    }

    void postgresAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::newRow("full") << u"postgresql://lab@db.local:5433/cbc"_s << true;
        QTest::newRow("no port") << u"postgresql://lab@db.local/cbc"_s << true;
        QTest::newRow("password in url") << u"postgresql://lab:secret@db.local/cbc"_s << false;
        QTest::newRow("password in a malformed url") << u"postgresql://lab:secret@db.local:port"_s << false;
        QTest::newRow("password without user") << u"postgres://:secret@db.local/cbc"_s << false;
        QTest::newRow("no database") << u"postgresql://lab@db.local"_s << false;
        QTest::newRow("other scheme") << u"mysql://lab@db.local/cbc"_s << false;
    }
    void postgresAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        if (valid) {
            const auto spec = cbc::ConnectionSpec::fromUrl(url);
            QCOMPARE(spec.databaseName, u"cbc"_s);
            QCOMPARE(spec.user, u"lab"_s);
        } else {
            try {
                cbc::ConnectionSpec::fromUrl(url);
                QFAIL("the address must be refused");
            } catch (const cbc::Error &e) {
                QVERIFY2(!e.text().contains(u"secret"_s), qPrintable(e.text())); // a password is never echoed
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
