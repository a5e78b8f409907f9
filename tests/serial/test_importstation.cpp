// The import station reads the settings row when the operator expects a change to count: the port
// and the marker prefix at every Start, the marker prefix when a command prepares it.
#include "app/station/importstation.h"
#include "common/error.h"
#include "common/markerprefix.h"
#include "pty.h"
#include "db/sqlexec.h"
#include "caserecords.h"
#include "tempstore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray transmission()
{
    QFile file(QStringLiteral(CBCDESK_TRANSMISSION));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture transmission.bin missing");
    return file.readAll();
}

// The fixture as an analyzer set to another marker prefix sends it.
QByteArray withPrefix(const QByteArray &prefix)
{
    return transmission().replace(QByteArray(cbc::kDefaultMarkerPrefix), prefix);
}

struct Station
{
    TempStore t;
    QString recordNo = caserecords::post(*t.store);
    cbc::ImportStation station{*t.store, t.dir.path() + u"/captures"_s, [this] { return recordNo; }};

    void setSettings(const QString &port, const QString &prefix)
    {
        cbc::execSql(t.store->database(), u"UPDATE reportname SET coma1 = :port, markerprefix = :prefix"_s,
                     {{u":port"_s, port}, {u":prefix"_s, prefix}});
    }
    // Whether these bytes would start an import; the driver is left as it was found otherwise.
    bool triggers(const QByteArray &bytes)
    {
        QSignalSpy triggered(&station.driver(), &cbc::ImportDriver::triggered);
        station.driver().receiveChunk(bytes);
        return triggered.count() == 1;
    }
};

} // namespace

class TestImportStation : public QObject
{
    Q_OBJECT

private slots:
    void startReadsPortAndMarkerPrefixEachTime()
    {
        Pty first;
        Pty second;
        Station s;
        s.setSettings(first.devicePath(), QString::fromLatin1(cbc::kDefaultMarkerPrefix));
        s.station.start();
        QCOMPARE(s.station.link().openPortName(), first.devicePath());
        s.station.stop();

        // Changed between the two Starts, as the settings dialog would.
        s.setSettings(second.devicePath(), u"LAB-9-COUNTER"_s);
        s.station.start();
        QCOMPARE(s.station.link().openPortName(), second.devicePath());
        QVERIFY(!s.triggers(transmission()));
        QVERIFY(s.triggers(withPrefix("LAB-9-COUNTER")));
        s.station.stop();
    }

    void prepareReadsTheMarkerPrefix()
    {
        Station s;
        s.setSettings(u"/dev/null"_s, u"LAB-9-COUNTER"_s);
        s.station.prepare();
        QVERIFY(s.triggers(withPrefix("LAB-9-COUNTER")));
    }

    void emptyMarkerPrefixMeansTheAnalyzersDefault()
    {
        Station s;
        s.setSettings(u"/dev/null"_s, u""_s);
        s.station.prepare();
        QVERIFY(s.triggers(transmission()));
    }

    void startRefusals()
    {
        Station s;
        s.setSettings(u"/dev/ttyNoSuchPort9"_s, QString::fromLatin1(cbc::kDefaultMarkerPrefix));
        QVERIFY_THROWS_EXCEPTION(cbc::StartRefusal, s.station.start());
        QVERIFY(s.station.serialControl().lastError().startsWith(u"/dev/ttyNoSuchPort9"_s));
        QVERIFY(!s.station.link().isOpen());

        s.recordNo.clear();
        try {
            s.station.start();
            QFAIL("Start without a case record opened the port");
        } catch (const cbc::StartRefusal &refusal) {
            QCOMPARE(refusal.text(), u"请选择病历"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestImportStation)
#include "test_importstation.moc"
