#include "db/listpositions.h"

#include <QTest>

using cbc::ListPositions;

// The positions of a long list over a fake reading that counts what it is asked: 40 days of 200
// rows each (more pages than are kept), keys numbered by position.
class TestListPositions : public QObject
{
    Q_OBJECT

    static constexpr int kDays = 40;
    static constexpr int kPerDay = 200;

    int m_keyReads = 0;
    int m_rowReads = 0;

    ListPositions positions(int storedPerDay = kPerDay)
    {
        std::vector<ListPositions::Group> groups;
        for (int day = 0; day < kDays; ++day)
            groups.push_back({day, {}, kPerDay, false, {}});
        ListPositions::Reading reading{
            [this, storedPerDay](const ListPositions::Group &group) {
                ++m_keyReads;
                std::vector<qint64> keys;
                for (int i = 0; i < storedPerDay; ++i)
                    keys.push_back(group.value.toInt() * kPerDay + i + 1);
                return keys;
            },
            [this](const std::vector<qint64> &keys) {
                ++m_rowReads;
                QHash<qint64, QByteArray> rows;
                for (qint64 key : keys)
                    rows.insert(key, QByteArray::number(key));
                return rows;
            },
        };
        return ListPositions(std::move(groups), std::move(reading));
    }

private slots:
    void init()
    {
        m_keyReads = 0;
        m_rowReads = 0;
    }

    void readsOnlyTheDaysAndPagesShown()
    {
        ListPositions list = positions();
        QCOMPARE(list.count(), kDays * kPerDay);
        QCOMPARE(list.rowAt(list.count() - 1), QByteArray::number(kDays * kPerDay));
        QCOMPARE(m_rowReads, 1);
        QVERIFY(m_keyReads <= 3); // the days of the last page only
        QCOMPARE(list.rowAt(list.count() - 2), QByteArray::number(kDays * kPerDay - 1));
        QCOMPARE(m_rowReads, 1);
    }

    // A walk through the whole list keeps only a few pages: the first is read again afterwards.
    void pagesFarFromTheScreenAreLetGo()
    {
        ListPositions list = positions();
        for (int position = 0; position < list.count(); position += ListPositions::kPageRows)
            QCOMPARE(list.rowAt(position), QByteArray::number(position + 1));
        const int walked = m_rowReads;
        QCOMPARE(list.rowAt(0), QByteArray::number(1));
        QCOMPARE(m_rowReads, walked + 1);
        QCOMPARE(m_keyReads, kDays); // each day's keys once
    }

    void removingARowShiftsTheRestUp()
    {
        ListPositions list = positions();
        list.rowAt(1000);
        list.removeAt(150);
        QCOMPARE(list.count(), kDays * kPerDay - 1);
        QCOMPARE(list.rowAt(149), QByteArray::number(150));
        QCOMPARE(list.rowAt(150), QByteArray::number(152));
        QCOMPARE(list.rowAt(1000), QByteArray::number(1002));
    }

    // Keys written by the list itself are already listed where the writing left them.
    void keysWrittenByTheListAreLeftOutOfDaysReadLater()
    {
        ListPositions list = positions();
        list.leaveOut(401); // the first key of the third day, as if it had moved there
        QCOMPARE(list.keyAt(400), 402);
        QCOMPARE(list.keyAt(598), 600);
        QCOMPARE(list.keyAt(599), ListPositions::kGone); // the day keeps its count
    }

    void daysWithFewerRowsNowKeepTheirPlaces()
    {
        ListPositions list = positions(kPerDay - 10);
        QCOMPARE(list.count(), kDays * kPerDay);
        QCOMPARE(list.keyAt(189), 190);
        QCOMPARE(list.keyAt(195), ListPositions::kGone);
        QCOMPARE(list.rowAt(195), QByteArray());
        QCOMPARE(list.keyAt(200), 201);
    }
};

QTEST_MAIN(TestListPositions)
#include "test_listpositions.moc"
