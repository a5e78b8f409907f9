#include "records/casesearch.h"
#include "records/datastore.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(cbc::CaseSearch)

class TestCaseSearch : public QObject
{
    Q_OBJECT

    static void addCase(cbc::Dataset &cases, const QString &name, const QDate &date, const QString &department = {})
    {
        cases.insert();
        cases.setValue(u"name"_s, name);
        cases.setValue(u"date"_s, date);
        if (!department.isEmpty())
            cases.setValue(u"keshi"_s, department);
        cases.post();
    }

    static QStringList found(TempStore &t, const cbc::CaseSearch &search)
    {
        cbc::Dataset &cases = t.store->caseRecords();
        cbc::applyCaseSearch(cases, search);
        cases.open();
        QStringList names;
        for (cases.first(); !cases.atEnd(); cases.next())
            names << cases.text(u"name"_s);
        names.sort();
        return names;
    }

private slots:
    void search_data()
    {
        QTest::addColumn<cbc::CaseSearch>("search");
        QTest::addColumn<QStringList>("expected");
        const QDate today(2026, 12, 13);
        auto base = cbc::CaseSearch::lastDays(3, today);
        QTest::newRow("last three days, ends included") << base << QStringList{u"王小明"_s, u"赵四"_s, u"钱五"_s};
        auto oneDay = base;
        oneDay.from = oneDay.to = QDate(2026, 12, 10);
        QTest::newRow("start and end on one day") << oneDay << QStringList{u"赵四"_s};
        auto nameMiddle = base;
        nameMiddle.name = u"小"_s;
        QTest::newRow("name holds the text") << nameMiddle << QStringList{u"王小明"_s};
        auto department = base;
        department.department = u"内"_s;
        QTest::newRow("department matches whole field only") << department << QStringList{};
        department.department = u"内科"_s;
        QTest::newRow("department exact") << department << QStringList{u"钱五"_s};
        auto apostrophe = base;
        apostrophe.department = u"it's"_s;
        QTest::newRow("apostrophe is just text") << apostrophe << QStringList{};
        auto nothing = base;
        nothing.from = nothing.to = QDate(2020, 1, 1);
        QTest::newRow("nothing in range") << nothing << QStringList{};
    }
    void search()
    {
        QFETCH(cbc::CaseSearch, search);
        QFETCH(QStringList, expected);
        TempStore t;
        cbc::Dataset &cases = t.store->caseRecords();
        cases.open();
        addCase(cases, u"王小明"_s, QDate(2026, 12, 13));
        addCase(cases, u"赵四"_s, QDate(2026, 12, 10));
        addCase(cases, u"钱五"_s, QDate(2026, 12, 11), u"内科"_s);
        addCase(cases, u"孙六"_s, QDate(2026, 12, 9));
        QCOMPARE(found(t, search), expected);
    }
};

QTEST_GUILESS_MAIN(TestCaseSearch)
#include "test_casesearch.moc"
