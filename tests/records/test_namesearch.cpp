/*
 * Checks the name search over case records. A search for a fragment of a name may go through the
 * cbcdesk_name_piece table, and it must list exactly the nos that a plain LIKE over the same date
 * span finds. The tests write names by every path: the editing commands, a dataset post, and raw
 * SQL UPDATE and DELETE. After each write they check the search again. A last test drops the piece
 * tables and triggers, lowers the schema version and reopens the store, so the upgrade rebuilds
 * the pieces from the stored names.
 */
#include "caserecords.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "records/casesearch.h"
#include "records/recordediting.h"
#include "signedin.h"
#include "tempstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 13);
// 69 copies of one character and a different last one, 70 in all; the search for its last two
// characters checks that the end of a long name is found.
const QString kLongName = QString(69, u'长') + u"尾"_s; // longer than the names cut into pieces

cbc::CaseSearch tenYearsWith(const QString &name)
{
    // 3652 days covers the ten years over which the records are spread at 200-day steps.
    auto search = cbc::CaseSearch::lastDays(3652, kToday);
    search.name = name;
    return search;
}

// The nos of the case-record list after the search, sorted.
QStringList listed(cbc::DataStore &store, const cbc::CaseSearch &search)
{
    cbc::Dataset &cases = store.caseRecords();
    // The search is applied before open, so the statement that runs already carries it; the walk
    // reaches atEnd, so every row is read.
    cbc::applyCaseSearch(cases, search);
    cases.open();
    QStringList nos;
    for (cases.first(); !cases.atEnd(); cases.next())
        nos << cases.text(u"no"_s);
    // Sorted because the list orders by day and key, while the LIKE query has no order.
    std::sort(nos.begin(), nos.end());
    return nos;
}

// What the plain statement gives: every record of the span whose name is LIKE the text.
QStringList likeGives(const QSqlDatabase &db, const cbc::CaseSearch &search)
{
    QSqlQuery query = cbc::execSql(
        db, u"SELECT no FROM x WHERE \"date\" BETWEEN :from AND :to AND name LIKE :text"_s,
        {{u":from"_s, search.from}, {u":to"_s, search.to},
         {u":text"_s, u'%' + cbc::Dialect::of(db).likeText(search.name.value_or(QString())) + u'%'}});
    QStringList nos;
    while (cbc::nextRow(query))
        nos << query.value(0).toString();
    std::sort(nos.begin(), nos.end());
    return nos;
}

int piecesOf(const QSqlDatabase &db, const QString &no)
{
    QSqlQuery query = cbc::execSql(db, u"SELECT count(*) FROM cbcdesk_name_piece WHERE no = :no"_s, {{u":no"_s, no}});
    cbc::nextRow(query);
    return query.value(0).toInt();
}

} // namespace

// Registered so that CaseSearch can serve as a QTest data column.
Q_DECLARE_METATYPE(cbc::CaseSearch)

class TestNameSearch : public QObject
{
    Q_OBJECT

private slots:
    // Through the index of the names' pieces the list holds exactly the records the LIKE alone finds.
    void sameRowsAsThePlainStatement_data()
    {
        QTest::addColumn<cbc::CaseSearch>("search");
        QTest::addColumn<bool>("throughPieces");
        QTest::addColumn<bool>("finds");
        // finds defaults to true; only the text held by no name expects an empty list.
        const auto row = [](const char *what, const QString &text, bool throughPieces, bool finds = true) {
            QTest::newRow(what) << tenYearsWith(text) << throughPieces << finds;
        };
        row("two characters at the start, middle and end", u"小明"_s, true);
        row("three characters", u"王小明"_s, true);
        row("one character", u"明"_s, true);
        row("a name that starts another", u"张三"_s, true);
        row("held by no name", u"欧阳"_s, true, false);
        row("% before the text", u"%明"_s, true);
        row("_ standing for one character", u"王_明"_s, true);
        row("% after one character", u"王%"_s, true);
        // Texts made only of wildcards, and the empty text, are expected to run without the pieces
        // table, as the statement check at the end verifies.
        row("only %", u"%"_s, false);
        row("only _", u"__"_s, false);
        row("latin letters, either case", u"li"_s, true);
        row("a blank inside", u"i M"_s, true);
        row("a backslash", u"\\"_s, true);
        row("a character beyond the basic plane", u"𠮷"_s, true);
        row("two characters, one beyond the basic plane", u"𠮷田"_s, true);
        row("a character repeated", u"丽丽"_s, true);
        row("the end of a very long name", u"长尾"_s, true);
        row("empty: every name that was set", QString(), false);
        auto oneYear = tenYearsWith(u"小明"_s);
        oneYear.from = kToday.addDays(-365);
        // Moving from to a year back leaves out older records in both queries alike.
        QTest::newRow("a shorter span leaves out older records") << oneYear << true << true;
    }
    void sameRowsAsThePlainStatement()
    {
        QFETCH(cbc::CaseSearch, search);
        QFETCH(bool, throughPieces);
        QFETCH(bool, finds);
        TempStore t;
        QSqlDatabase db = t.store->database();
        const QStringList names{u"王小明"_s, u"小明王"_s, u"李小明"_s, u"明小"_s,   u"张三"_s,    u"张三丰"_s,
                                u"王%明"_s,  u"王_明"_s,  u"王明"_s,   u"Li Ming"_s, u"li ming"_s, u"LI"_s,
                                u"反\\斜"_s, u"𠮷田"_s,   u"丽丽丽"_s, kLongName,    u""_s};
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Spread over ten years, and each once more before the span.
            caserecords::add(db, names[i], kToday.addDays(-i * 200));
            caserecords::add(db, names[i], kToday.addDays(-4000));
        }
        // A record with a null name beside the empty-string name, so that both unset and empty
        // names appear in the span.
        caserecords::add(db, QString(), kToday);

        const QStringList found = listed(*t.store, search);
        // Compared against the LIKE result instead of a fixed list, so any difference between the
        // pieces and LIKE fails the test.
        QCOMPARE(found, likeGives(db, search));
        QCOMPARE(!found.isEmpty(), finds);
        // The statement text shows whether this search's SQL went through the pieces table.
        QCOMPARE(t.store->caseRecords().statement().contains(u"cbcdesk_name_piece"_s), throughPieces);
    }

    // The pieces follow every write of a name or a day, whichever path makes it: the record commands
    // of the window (新建病历, 保存, the date picker, 删除), a dataset's own post, and a statement
    // of another program.
    void piecesFollowEveryWrite()
    {
        TempStore t;
        signInAs(*t.store, u"管理员"_s);
        QSqlDatabase db = t.store->database();
        cbc::Dataset &cases = t.store->caseRecords();
        cbc::RecordEditing editing(*t.store);
        const auto finds = [&](const QString &text) { return listed(*t.store, tenYearsWith(text)); };
        const auto findAndStay = [&](const QString &text) {
            editing.search(tenYearsWith(text));
            QCOMPARE(cases.rowCount(), 1);
        };

        // A search that finds no one comes first, so the new record is created on an empty list.
        editing.search(tenYearsWith(u"无此人"_s));
        editing.newCaseRecord(kToday);
        cases.setValue(u"name"_s, u"赵小燕"_s);
        editing.save(kToday);
        const QString created = cases.text(u"no"_s);
        QCOMPARE(finds(u"小燕"_s), QStringList{created});

        // Dated 1000 days back, still inside the ten-year span.
        const QString posted = caserecords::post(cases, u"钱小燕"_s, kToday.addDays(-1000));
        QCOMPARE(finds(u"小燕"_s), (QStringList{created, posted}));

        findAndStay(u"赵小燕"_s);
        cases.edit();
        cases.setValue(u"name"_s, u"孙多多"_s);
        editing.save(kToday);
        QCOMPARE(finds(u"小燕"_s), QStringList{posted});
        QCOMPARE(finds(u"多多"_s), QStringList{created});

        findAndStay(u"孙多多"_s);
        // 5000 days back lies outside the ten-year span, so the name no longer matches the search.
        editing.changeDate(kToday.addDays(-5000));
        QCOMPARE(finds(u"多多"_s), QStringList{});

        // A raw UPDATE outside any dataset changes both name and date; only the triggers can bring
        // the pieces up to date.
        cbc::execSql(db, u"UPDATE x SET \"date\" = :d, name = :n WHERE no = :no"_s,
                     {{u":d"_s, kToday}, {u":n"_s, u"周多多"_s}, {u":no"_s, posted}});
        QCOMPARE(finds(u"多多"_s), QStringList{posted});
        QCOMPARE(finds(u"钱小"_s), QStringList{});

        findAndStay(u"周多多"_s);
        editing.deleteCaseRecord();
        QCOMPARE(finds(u"多多"_s), QStringList{});
        // Deleting one record removes its pieces and leaves the other record's pieces in place.
        QCOMPARE(piecesOf(db, posted), 0);
        QVERIFY(piecesOf(db, created) > 0);
        cbc::execSql(db, u"DELETE FROM x WHERE no = :no"_s, {{u":no"_s, created}});
        QCOMPARE(piecesOf(db, created), 0);
        const QString stored = caserecords::add(db, u"吴小燕"_s, kToday);
        QCOMPARE(finds(u"小燕"_s), QStringList{stored});
    }

    // A database from before the index has its stored names cut into pieces when it is brought up to date.
    void upgradeCutsUpTheStoredNames()
    {
        TempStore t;
        {
            // Scoped so that this database handle is released before the store is reset.
            QSqlDatabase db = t.store->database();
            const bool server = cbc::Dialect::of(db).onServer();
            // On a server each trigger body is a function, and CASCADE drops its trigger with it;
            // otherwise the triggers are dropped by name.
            for (const char *trigger : {"cbcdesk_name_piece_insert", "cbcdesk_name_piece_update", "cbcdesk_name_piece_delete"})
                cbc::execSql(db, server ? u"DROP FUNCTION %1() CASCADE"_s.arg(QLatin1StringView(trigger))
                                        : u"DROP TRIGGER %1"_s.arg(QLatin1StringView(trigger)));
            cbc::execSql(db, u"DROP TABLE cbcdesk_name_piece"_s);
            cbc::execSql(db, u"DROP TABLE cbcdesk_name_position"_s);
            // Lowering the recorded version by one makes the reopened store run the upgrade step.
            cbc::execSql(db, u"UPDATE cbcdesk_schema SET version = :v"_s, {{u":v"_s, cbc::Schema::currentVersion() - 1}});
            // Added while no triggers exist, so these names have no pieces until the upgrade cuts
            // them.
            caserecords::add(db, u"王小明"_s, kToday);
            caserecords::add(db, kLongName, kToday);
        }
        // The old store is released before a new one is built on the same connection, and building
        // it runs the upgrade.
        t.store.reset();
        t.store = std::make_unique<cbc::DataStore>(t.connection());
        QSqlDatabase db = t.store->database();
        QCOMPARE(cbc::Schema::version(db), cbc::Schema::currentVersion());
        QCOMPARE(listed(*t.store, tenYearsWith(u"小明"_s)).size(), 1);
        QCOMPARE(listed(*t.store, tenYearsWith(u"长尾"_s)).size(), 1);
        // and the triggers came with the table
        const QString added = caserecords::add(db, u"李小明"_s, kToday);
        // The new record is found, which shows that the upgrade brought the insert trigger back.
        QVERIFY(listed(*t.store, tenYearsWith(u"小明"_s)).contains(added));
    }
};

// GUILESS because this test builds no widgets.
QTEST_GUILESS_MAIN(TestNameSearch)
#include "test_namesearch.moc"
