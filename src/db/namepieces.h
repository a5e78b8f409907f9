#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace cbc {

// The index of the name search. A name search finds the names that hold the typed text anywhere
// (LIKE '%text%'), which no ordinary index serves: every name would be read. So every one- and
// two-character piece of each case record's name is kept, lower-cased, with the record's examination
// day and no, in a table of its own, and a name that holds "王小明" is among the records that have the
// pieces "王小" and "小明". Triggers on x keep the pieces in the transaction of every write of a
// name, a day or a record, whichever path writes it. A name longer than the pieces reach is kept as
// one empty piece, which every search takes as a candidate.
namespace namePieces {

// The longest name cut into pieces.
constexpr int kLongestName = 64;

// Makes the table, its triggers and indexes, and cuts up the names already stored.
void create(QSqlDatabase &db);

// The pieces a name must hold to match LIKE '%typed%', with % and _ standing for any text and any
// character: each pair of neighbouring characters outside a wildcard, or, where the text has no such
// pair, each character outside one. At most `most` of them, the first ones; none when the text is
// all wildcards. Characters are whole code points, as the database counts them.
QStringList lookedFor(const QString &typed, int most = 3);

// "<key column> IN (...)": the records that hold the piece of the parameter `pieceParameter` (or a
// name too long to be cut up), examined between the parameters `fromParameter` and `toParameter`.
QString holdingPiece(const QString &pieceParameter, const QString &fromParameter, const QString &toParameter);

} // namespace namePieces

} // namespace cbc
