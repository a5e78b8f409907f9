#pragma once

#include "analyzer/resultstore.h"
#include "db/sqlexec.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

namespace cbc {

class ChangeHistory;
class Database;

// One result set of a case record, as its list shows it.
struct ResultSetSummary
{
    qint64 id = 0;
    QString recordNo; // hao: the case record it belongs to
    QString sampleId; // id2
    QString date;     // riqi, as the import wrote it
};

// One stored value of a parameter, for following it over time.
struct ParameterValue
{
    qint64 resultSetId = 0;
    qint64 itemId = 0;
    QString recordNo;
    QDate day;        // the case record's examination day
    ResultItem item;
};

// Result sets and their items, read and written by key. Every call throws cbc::Error with the
// database's text.
class ResultSetRepository
{
public:
    explicit ResultSetRepository(Database &db);

    // The result set with its case record's key and its items in stored order; none when it is gone.
    std::optional<ResultSet> resultSet(qint64 id) const;
    // The case record a result set belongs to (its hao); none when the result set is gone.
    std::optional<QString> recordOf(qint64 id) const;
    // The result sets of one case record, in stored order.
    QList<ResultSetSummary> ofCaseRecord(qint64 recordNo) const;
    // The result sets of other case records that carry the same sample number as this one and were
    // measured the same day (the day part of riqi), in stored order. Sample numbers start again each
    // day, so such a pair is most likely one sample stored under two patients.
    QList<ResultSetSummary> sameSampleElsewhere(qint64 id) const;
    // The items of a result set with every column, in stored order.
    QList<StoredRow> itemRows(qint64 resultSetId) const;
    // Every stored value of one parameter code of the case records examined between from and to
    // (both included), oldest examination first, then in stored order.
    QList<ParameterValue> valuesOf(const QString &code, const QDate &from, const QDate &to) const;

    // A new result set under case record recordNo with its three histogram texts; returns its id.
    qint64 insert(const QString &recordNo, const QString &rbc, const QString &plt, const QString &wbc);
    // Writes the sample id, the date and who stored it onto the result set and appends its items: all
    // or nothing. Throws when the result set is gone.
    void complete(qint64 id, const QString &sampleId, const QString &date, const QList<ResultItem> &items,
                  const QString &storedBy = {});
    // Takes a completed result set out of its case record: it is a control run, not a patient's.
    void holdApartFromCaseRecords(qint64 id);
    // Marks a result set as measured while a control rejection stood (质控失控期间检测).
    void markMeasuredOutOfControl(qint64 id);
    // Whether it was so marked; false when the result set is gone.
    bool measuredOutOfControl(qint64 id) const;
    // Deletes a result set and its items in one transaction (joining the caller's, if any). With a
    // history, every deleted row is recorded there first; the import's removal of a result set it
    // created itself passes none, as its inserts were never recorded either.
    void remove(qint64 id, const ChangeHistory *history);

private:
    Database &m_db;
};

} // namespace cbc
