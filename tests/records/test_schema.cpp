#include "analyzer/catalogue.h"
#include "common/error.h"
#include "common/markerprefix.h"
#include "records/datastore.h"
#include "records/schema.h"
#include "tempstore.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty("CBCDESK_TEST_POSTGRES"))
            QSKIP("the schema checks read the SQLite file and its catalogue");
    }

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
        QCOMPARE(db.record(u"shuju"_s).count(), 8);
        QCOMPARE(db.record(u"bl_suju"_s).count(), 8);
        QVERIFY(db.record(u"mima"_s).indexOf(u"密码"_s) >= 0);

        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"_s));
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
        t.store.reset();
        QFile f(t.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::DataStore::createDatabase(cbc::ConnectionSpec::sqlite(t.file), cbc::catalogueRanges()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void unreadableDatabaseFailsWithItsOwnText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("not a database") << QByteArray(4096, 'z') << u"not a database"_s;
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

    void foreignDatabaseIsRefused()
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
        QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::DataStore store(cbc::ConnectionSpec::sqlite(file)));
    }

    void postgresAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::newRow("full") << u"postgresql://lab@db.local:5433/cbc"_s << true;
        QTest::newRow("no port") << u"postgresql://lab@db.local/cbc"_s << true;
        QTest::newRow("password in url") << u"postgresql://lab:secret@db.local/cbc"_s << false;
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
            QVERIFY_THROWS_EXCEPTION(cbc::Error, cbc::ConnectionSpec::fromUrl(url));
        }
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
