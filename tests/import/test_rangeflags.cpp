/*
 * Checks that the flag and range text stored for each item follow the case record's sex and age
 * against clinic reference ranges. Each row signs in, replaces the ranges, sets the record's sex
 * and age, then replays the fixture into the import. It then reads the HGB and PLT flag and range
 * columns back from bl_suju. It also checks that a critical-value notice is waiting only when PLT
 * comes out critical.
 */
#include "importrig.h"
#include "link/replay.h"
#include "records/criticalvalues.h"
#include "records/patientranges.h"
#include "signedin.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture sends HGB 135 and PLT 95. Hemoglobin by sex and age, platelets with critical bounds.
const QList<cbc::ReferenceRange> &clinicRanges()
{
    // The PLT row adds a critical bound of 96, so PLT 95 gives ↓↓ where the row applies. The adult
    // HGB rows need a sex; the infant row needs an age from 28 days to 6 months.
    static const QList<cbc::ReferenceRange> ranges{
        {u"HGB"_s, u"男"_s, u"18y"_s, {}, u"140"_s, u"175"_s, {}, {}},
        {u"HGB"_s, u"女"_s, u"18y"_s, {}, u"115"_s, u"130"_s, {}, {}},
        {u"HGB"_s, {}, u"28d"_s, u"6m"_s, u"97"_s, u"183"_s, {}, {}},
        {u"PLT"_s, {}, u"28d"_s, u"18y"_s, u"100"_s, u"400"_s, u"96"_s, {}},
    };
    return ranges;
}

QString itemColumn(const ImportRig &rig, const QString &code, const QString &column)
{
    QSqlQuery query = rig.sql(u"SELECT %1 FROM bl_suju WHERE name = '%2'"_s.arg(column, code));
    return query.next() ? query.value(0).toString() : u"<none>"_s;
}

} // namespace

class TestRangeFlags : public QObject
{
    Q_OBJECT

private slots:
    // The same transmission for a man, a woman, an infant and records the ranges cannot place.
    void flagsFollowTheRecordsSexAndAge_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("hgbFlag");
        QTest::addColumn<QString>("hgbRange");
        QTest::addColumn<QString>("pltFlag");
        QTest::addColumn<QString>("pltRange");
        const QString mb = u"110.0-170.0"_s;
        const QString note = u" (年龄无法识别，按通用范围判断)"_s;
        // Man, 35: HGB 135 is under 140. PLT has no adult row, so mb's 100.0-300.0 applies and 95
        // is under it.
        QTest::newRow("man") << u"男"_s << u"35"_s << u"↓"_s << u"140-175"_s << u"↓"_s << u"100.0-300.0"_s;
        QTest::newRow("woman") << u"女"_s << u"35岁"_s << u"↑"_s << u"115-130"_s << u"↓"_s << u"100.0-300.0"_s;
        // 3 months falls in 28d-6m, so HGB 135 is inside 97-183. PLT 95 is under the critical 96.
        QTest::newRow("infant, critical platelets") << u"女"_s << u"3个月"_s << QString() << u"97-183"_s << u"↓↓"_s
                                                    << u"100-400"_s;
        // Without a sex, no adult HGB row matches, so mb's 110.0-170.0 holds 135 unflagged.
        QTest::newRow("no sex: mb's bounds") << QString() << u"35"_s << QString() << mb << u"↓"_s << u"100.0-300.0"_s;
        QTest::newRow("unreadable age") << u"男"_s << u"成年"_s << QString() << mb + note << u"↓"_s
                                        << u"100.0-300.0"_s + note;
    }

    void flagsFollowTheRecordsSexAndAge()
    {
        QFETCH(QString, sex);
        QFETCH(QString, age);
        QFETCH(QString, hgbFlag);
        QFETCH(QString, hgbRange);
        QFETCH(QString, pltFlag);
        QFETCH(QString, pltRange);
        ImportRig rig;
        signInAs(*rig.t.store, u"管理"_s);
        cbc::PatientRangeRepository(rig.t.store->db()).replaceAll(clinicRanges(), rig.t.store->session(), rig.t.store->history());
        // The age comes in several spellings: "35", "35岁" and "3个月".
        cbc::execSql(rig.t.store->database(), u"UPDATE x SET sex = :s, age = :a WHERE no = :n"_s,
                     {{u":s"_s, sex}, {u":a"_s, age}, {u":n"_s, rig.recordNo.toLongLong()}});
        rig.station.prepare();
        cbc::Replay replay(rig.import);
        replay.feed(Fixture::get().bytes);
        // The replay feeds synchronously, so the result set is stored with no timer to advance.
        QCOMPARE(rig.stored.size(), 1);

        QCOMPARE(itemColumn(rig, u"HGB"_s, u"fx"_s), hgbFlag);
        QCOMPARE(itemColumn(rig, u"HGB"_s, u"fanwei"_s), hgbRange);
        QCOMPARE(itemColumn(rig, u"PLT"_s, u"fx"_s), pltFlag);
        QCOMPARE(itemColumn(rig, u"PLT"_s, u"fanwei"_s), pltRange);
        // A parameter without ranges keeps mb's bounds and the catalogue's text: WBC 11.2 against 4.0-10.0.
        QCOMPARE(itemColumn(rig, u"WBC"_s, u"fx"_s), u"↑"_s);
        // Index 7 of the emitted result set must be HGB, so the in-memory flag matches the stored
        // column.
        QCOMPARE(rig.stored[0].items[7].flag, hgbFlag);
        const cbc::CriticalNotice notice = cbc::CriticalValueRepository(rig.t.store->db()).noticeOf(rig.stored[0].id).value();
        // Every stored set has a notice; `.value()` fails the test if none was made.
        QCOMPARE(notice.waiting(), pltFlag == u"↓↓"_s);
    }
};

QTEST_GUILESS_MAIN(TestRangeFlags)
#include "test_rangeflags.moc"
