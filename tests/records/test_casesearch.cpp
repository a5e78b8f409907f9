/*
 * Checks that applyCaseSearch narrows the case-record dataset exactly as each CaseSearch field
 * sets out. search_data builds filter variants from one three-day base search, and search seeds
 * table x with eight rows, applies the filter, opens the dataset and compares the sorted names.
 * filterTextIsTakenAsTyped seeds rows whose department holds backslashes, placeholder-like text
 * and quote-laden text. It checks that each of these is matched as plain text and that the table
 * still holds all four rows afterwards.
 */
#include "records/casesearch.h"
#include "records/datastore.h"
#include "db/sqlexec.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(cbc::CaseSearch)

class TestCaseSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<cbc::CaseSearch>("search");
        QTest::addColumn<QStringList>("expected");
        // With today at 2026-12-13, lastDays(3) covers 12-10 through 12-13. 赵四 on 12-10 is in and
        // 孙六 on 12-09 is out, which pins both ends of the range.
        const QDate today(2026, 12, 13);
        // "<null>" stands for the row whose name is SQL NULL. The list is written in
        // QStringList::sort order because search sorts before comparing.
        const QStringList inRange{u""_s, u"<null>"_s, u"周七"_s, u"小明王"_s, u"王小明"_s, u"赵四"_s, u"钱五"_s};
        auto base = cbc::CaseSearch::lastDays(3, today);
        QTest::newRow("last three days, ends included") << base << inRange;
        auto oneDay = base;
        oneDay.from = oneDay.to = QDate(2026, 12, 10);
        QTest::newRow("start and end on one day") << oneDay << QStringList{u"赵四"_s};
        auto nameMiddle = base;
        nameMiddle.name = u"小"_s;
        QTest::newRow("name holds the text in its middle") << nameMiddle << QStringList{u"小明王"_s, u"王小明"_s};
        nameMiddle.name = u"王"_s;
        QTest::newRow("name holds the text at its start or end") << nameMiddle << QStringList{u"小明王"_s, u"王小明"_s};
        auto nameEmpty = base;
        // A null QString still filters by name: compared with the base row, the empty name stays
        // and only the NULL name drops out.
        nameEmpty.name = QString();
        QTest::newRow("name ticked, box empty: every name that was set")
            << nameEmpty << QStringList{u""_s, u"周七"_s, u"小明王"_s, u"王小明"_s, u"赵四"_s, u"钱五"_s};
        auto department = base;
        department.department = u"内"_s;
        // Department must equal the whole field, so the prefix 内 finds nothing even though 钱五's
        // department is 内科.
        QTest::newRow("department matches whole field only") << department << QStringList{};
        department.department = u"内科"_s;
        QTest::newRow("department exact") << department << QStringList{u"钱五"_s};
        department.department = QString();
        // Only 王小明 was inserted with an empty department; the other rows hold "?" or other text.
        QTest::newRow("department ticked, box empty: only the empty text") << department << QStringList{u"王小明"_s};
        auto apostrophe = base;
        apostrophe.department = u"it's"_s;
        QTest::newRow("apostrophe finds exactly that text") << apostrophe << QStringList{u"周七"_s};
        apostrophe.department = u"it'"_s;
        QTest::newRow("apostrophe, part of the text") << apostrophe << QStringList{};
        auto literal = base;
        literal.testNumber = u"T1"_s;
        literal.caseNumber = u"B1"_s;
        literal.sampleType = u"血"_s;
        literal.doctor = u"张三"_s;
        literal.bed = u"3"_s;
        QTest::newRow("every literal filter together") << literal << QStringList{u"钱五"_s};
        // The trailing space is kept, so the filter no longer equals the stored "3".
        literal.bed = u"3 "_s;
        QTest::newRow("nothing trimmed") << literal << QStringList{};
        auto nothing = base;
        nothing.from = nothing.to = QDate(2020, 1, 1);
        QTest::newRow("nothing in range") << nothing << QStringList{};
    }
    void search()
    {
        QFETCH(cbc::CaseSearch, search);
        QFETCH(QStringList, expected);
        TempStore t;
        QSqlDatabase db = t.store->database();
        // Department defaults to "?", which no department filter here asks for, so only rows given
        // a department can match one.
        const auto add = [&](const QVariant &name, const QDate &date, const QString &department = u"?"_s) {
            cbc::execSql(db, u"INSERT INTO x (name, \"date\", keshi) VALUES (:n, :d, :k)"_s,
                         {{u":n"_s, name}, {u":d"_s, date}, {u":k"_s, department}});
        };
        add(u"王小明"_s, QDate(2026, 12, 13), u""_s);
        add(u"小明王"_s, QDate(2026, 12, 12));
        add(u"赵四"_s, QDate(2026, 12, 10));
        add(u"钱五"_s, QDate(2026, 12, 11), u"内科"_s);
        add(u"周七"_s, QDate(2026, 12, 12), u"it's"_s);
        add(u""_s, QDate(2026, 12, 12));
        // A QVariant typed as QString but holding no value binds SQL NULL, giving the row listed
        // as "<null>".
        add(QVariant(QMetaType(QMetaType::QString)), QDate(2026, 12, 12));
        add(u"孙六"_s, QDate(2026, 12, 9));
        cbc::execSql(db, u"UPDATE x SET \"PatientID\" = 'T1', blh = 'B1', yongyao = '血', jianchayisheng = '张三', "
                         "chaoshenghao = '3' WHERE name = '钱五'"_s);
        cbc::Dataset &cases = t.store->caseRecords();
        cbc::applyCaseSearch(cases, search);
        cases.open();
        QStringList names;
        for (cases.first(); !cases.atEnd(); cases.next())
            names << (cases.value(u"name"_s).isNull() ? u"<null>"_s : cases.text(u"name"_s));
        names.sort();
        QCOMPARE(names, expected);
    }

    // What is typed reaches the database as text, whatever it holds.
    void filterTextIsTakenAsTyped_data()
    {
        QTest::addColumn<cbc::CaseSearch>("search");
        QTest::addColumn<QStringList>("expected");
        const auto department = [](const QString &text) {
            auto s = cbc::CaseSearch::lastDays(3, QDate(2026, 12, 13));
            s.department = text;
            return s;
        };
        QTest::newRow("backslash") << department(u"a\\b"_s) << QStringList{u"反\\斜"_s};
        // "a" is the text before the backslash in "a\b". Exact matching must not stop at the
        // backslash.
        QTest::newRow("part before a backslash") << department(u"a"_s) << QStringList{};
        QTest::newRow("a parameter's name") << department(u":endDate"_s) << QStringList{u"冒号:endDate"_s};
        QTest::newRow("a numbered parameter") << department(u"$1"_s) << QStringList{u"美元"_s};
        // Spliced into a statement, this text would close the quote and delete rows. The count at
        // the end shows that it did not.
        QTest::newRow("quote ending the statement") << department(u"x'; DELETE FROM x; --"_s) << QStringList{u"分号"_s};
        auto name = cbc::CaseSearch::lastDays(3, QDate(2026, 12, 13));
        name.name = u":endDate"_s;
        QTest::newRow("a parameter's name in the name box") << name << QStringList{u"冒号:endDate"_s};
        name.name = u"\\"_s;
        QTest::newRow("a backslash in the name box") << name << QStringList{u"反\\斜"_s};
    }
    void filterTextIsTakenAsTyped()
    {
        QFETCH(cbc::CaseSearch, search);
        QFETCH(QStringList, expected);
        TempStore t;
        // Each pair is a name and the department text a filter must find literally. All rows share
        // 2026-12-12, which lies inside the three-day range.
        for (const auto &[name, department] : {std::pair{u"反\\斜"_s, u"a\\b"_s}, std::pair{u"冒号:endDate"_s, u":endDate"_s},
                                               std::pair{u"美元"_s, u"$1"_s},
                                               std::pair{u"分号"_s, u"x'; DELETE FROM x; --"_s}})
            cbc::execSql(t.store->database(), u"INSERT INTO x (name, \"date\", keshi) VALUES (:n, '2026-12-12', :k)"_s,
                         {{u":n"_s, name}, {u":k"_s, department}});
        cbc::Dataset &cases = t.store->caseRecords();
        cbc::applyCaseSearch(cases, search);
        cases.open();
        QStringList names;
        for (cases.first(); !cases.atEnd(); cases.next())
            names << cases.text(u"name"_s);
        QCOMPARE(names, expected);
        // Reusing the same dataset with a plain count checks that no filter text changed the
        // table: all four seeded rows remain.
        cases.setStatement(u"SELECT count(*) AS c FROM x"_s);
        cases.open();
        QCOMPARE(cases.value(u"c"_s).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestCaseSearch)
#include "test_casesearch.moc"
