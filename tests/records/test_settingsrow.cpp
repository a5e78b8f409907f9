// The settings row as the repository reads and writes it, on either engine.
#include "common/error.h"
#include "records/changehistory.h"
#include "records/datastore.h"
#include "records/settingsrow.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every byte value, NUL and 0xFF among them, as a picture's bytes may hold them.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

} // namespace

class TestSettingsRow : public QObject
{
    Q_OBJECT

private slots:
    void writtenRowReadsBackAsWritten_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::newRow("every byte value") << everyByte();
        QTest::newRow("no picture") << QByteArray();
    }
    void writtenRowReadsBackAsWritten()
    {
        QFETCH(QByteArray, logo);
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::SettingsRepository settings(t.store->db());
        std::optional<cbc::SettingsRow> row = settings.read();
        QVERIFY(row.has_value());
        row->hospital = u"第一人民医院"_s;
        row->title = u"血常规报告单"_s;
        row->logo = everyByte(); // a picture first, then the one of this case
        row->serialPort = u"ttyUSB0"_s;
        row->markerPrefix = u"\x02"_s + u'A';
        row->backupFolder = u"/media/备份"_s;
        settings.write(*row, t.store->session(), t.store->history());
        row->logo = logo;
        settings.write(*row, t.store->session(), t.store->history());

        for (const std::optional<cbc::SettingsRow> &stored : {settings.read(), settings.read(row->key)}) {
            QVERIFY(stored.has_value());
            QCOMPARE(stored->key, row->key);
            QCOMPARE(stored->hospital, row->hospital);
            QCOMPARE(stored->title, row->title);
            QCOMPARE(stored->logo, logo);
            QCOMPARE(stored->serialPort, row->serialPort);
            QCOMPARE(stored->markerPrefix, row->markerPrefix);
            QCOMPARE(stored->backupFolder, row->backupFolder);
        }
        // The history says what changed, the picture by its size.
        const QList<cbc::HistoryEntry> history = t.store->history().ofRow(u"reportname"_s, QString::number(row->key));
        const auto picture = std::find_if(history.begin(), history.end(), [](const cbc::HistoryEntry &e) { return e.field == u"icon"_s; });
        QVERIFY(picture != history.end());
        QCOMPARE(picture->newText, u"（256 字节的数据）"_s);
    }

    void aRowNotStoredIsNeitherReadNorWritten()
    {
        TempStore t;
        signInAs(*t.store, u"管理"_s);
        cbc::SettingsRepository settings(t.store->db());
        cbc::SettingsRow missing = *settings.read();
        missing.key += 1000;
        QVERIFY(!settings.read(missing.key).has_value());
        QVERIFY_THROWS_EXCEPTION(cbc::Error, settings.write(missing, t.store->session(), t.store->history()));
        QVERIFY(!settings.read(missing.key).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSettingsRow)
#include "test_settingsrow.moc"
