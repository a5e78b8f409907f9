#include "db/namepieces.h"

#include "db/dialect.h"
#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"

using namespace Qt::StringLiterals;

namespace cbc::namePieces {

namespace {

namespace CaseRecord = tables::CaseRecord;
namespace NamePiece = tables::NamePiece;
namespace NamePosition = tables::NamePosition;

QString q(const QString &identifier)
{
    return Schema::quote(identifier);
}

// The pieces of the name of `row` as (piece, day, no) rows: every character, every pair of
// neighbours, and the empty piece for a name too long to be cut up. `rowSource` is what the row is
// read from: nothing for a trigger's NEW, "x AS r" for the stored records. Duplicates stay: a piece
// held twice finds the record as once.
QString piecesOf(const QString &row, const QString &rowSource)
{
    const QString name = row + u'.' + q(CaseRecord::name);
    const QString dayAndNo = u"%1.%2, %1.%3"_s.arg(row, q(CaseRecord::date), q(CaseRecord::key));
    const QString positions = u"%1 AS p"_s.arg(q(NamePosition::table));
    const QString position = u"p."_s + q(NamePosition::position);
    const QString from = rowSource.isEmpty() ? positions : rowSource + u", "_s + positions;
    const QString pieces = u"SELECT lower(substr(%1, %2, %3)), %4 FROM %5 WHERE %2 %6 length(%1)"_s;
    return pieces.arg(name, position, u"1"_s, dayAndNo, from, u"<="_s) + u" UNION ALL "_s
           + pieces.arg(name, position, u"2"_s, dayAndNo, from, u"<"_s) + u" UNION ALL "_s
           + u"SELECT '', %1%2 WHERE length(%3) > %4"_s.arg(dayAndNo, rowSource.isEmpty() ? QString() : u" FROM "_s + rowSource,
                                                          name)
                 .arg(kLongestName);
}

QString insertPieces(const QString &row, const QString &rowSource)
{
    return u"INSERT INTO %1 (%2, %3, %4) "_s.arg(q(NamePiece::table), q(NamePiece::piece), q(NamePiece::date),
                                                  q(NamePiece::caseRecord))
           + piecesOf(row, rowSource);
}

QString deletePiecesOf(const QString &row)
{
    return u"DELETE FROM %1 WHERE %2 = %3.%4"_s.arg(q(NamePiece::table), q(NamePiece::caseRecord), row,
                                                     q(CaseRecord::key));
}

void createPositions(QSqlDatabase &db)
{
    execSql(db, u"CREATE TABLE %1 (%2 INTEGER PRIMARY KEY)"_s.arg(q(NamePosition::table), q(NamePosition::position)));
    QStringList numbers;
    for (int n = 1; n <= kLongestName; ++n)
        numbers << u"(%1)"_s.arg(n);
    execSql(db, u"INSERT INTO %1 (%2) VALUES %3"_s.arg(q(NamePosition::table), q(NamePosition::position),
                                                        numbers.join(u", "_s)));
}

} // namespace

void create(QSqlDatabase &db)
{
    // Safe to run again over a database that went back to an older version: the triggers came with
    // the table and kept it.
    if (db.tables().contains(NamePiece::table))
        return;
    const Dialect d = Dialect::of(db);
    if (!db.tables().contains(NamePosition::table))
        createPositions(db);
    execSql(db, u"CREATE TABLE %1 (%2 TEXT NOT NULL, %3 %4, %5 INTEGER NOT NULL)"_s.arg(
                    q(NamePiece::table), q(NamePiece::piece), q(NamePiece::date), d.dateType(), q(NamePiece::caseRecord)));
    // Filled before its indexes are made: one sort each instead of an index growing row by row.
    execSql(db, insertPieces(u"r"_s, u"%1 AS r"_s.arg(q(CaseRecord::table))));
    execSql(db, u"CREATE INDEX cbcdesk_name_piece_lookup ON %1 (%2, %3, %4)"_s.arg(
                    q(NamePiece::table), q(NamePiece::piece), q(NamePiece::date), q(NamePiece::caseRecord)));
    execSql(db, u"CREATE INDEX cbcdesk_name_piece_record ON %1 (%2)"_s.arg(q(NamePiece::table), q(NamePiece::caseRecord)));
    execSql(db, u"ANALYZE %1"_s.arg(q(NamePiece::table)));

    const QString records = q(CaseRecord::table);
    const QStringList triggers =
        d.rowTriggerStatements(u"cbcdesk_name_piece_insert"_s, u"INSERT"_s, records, insertPieces(u"NEW"_s, {}))
        + d.rowTriggerStatements(u"cbcdesk_name_piece_delete"_s, u"DELETE"_s, records, deletePiecesOf(u"OLD"_s))
        + d.rowTriggerStatements(u"cbcdesk_name_piece_update"_s,
                                 u"UPDATE OF %1, %2, %3"_s.arg(q(CaseRecord::name), q(CaseRecord::date), q(CaseRecord::key)),
                                 records, deletePiecesOf(u"OLD"_s) + u"; "_s + insertPieces(u"NEW"_s, {}));
    for (const QString &statement : triggers)
        execSql(db, statement);
}

QStringList lookedFor(const QString &typed, int most)
{
    // Runs of characters outside the wildcards, as code points.
    QList<QList<char32_t>> runs(1);
    for (const char32_t c : typed.toUcs4()) {
        if (c == U'%' || c == U'_')
            runs.append(QList<char32_t>());
        else
            runs.last().append(c);
    }
    QStringList pairs, singles;
    for (const QList<char32_t> &run : std::as_const(runs)) {
        for (qsizetype i = 0; i + 1 < run.size(); ++i) {
            const QString pair = QString::fromUcs4(run.constData() + i, 2);
            if (!pairs.contains(pair))
                pairs << pair;
        }
        if (run.size() == 1 && !singles.contains(QString::fromUcs4(run.constData(), 1)))
            singles << QString::fromUcs4(run.constData(), 1);
    }
    return (pairs.isEmpty() ? singles : pairs).mid(0, most);
}

QString holdingPiece(const QString &pieceParameter, const QString &fromParameter, const QString &toParameter)
{
    return u"%1 IN (SELECT %2 FROM %3 WHERE %4 IN (lower(:%5), '') AND %6 BETWEEN :%7 AND :%8)"_s.arg(
        q(CaseRecord::key), q(NamePiece::caseRecord), q(NamePiece::table), q(NamePiece::piece), pieceParameter,
        q(NamePiece::date), fromParameter, toParameter);
}

} // namespace cbc::namePieces
