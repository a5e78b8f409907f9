#pragma once

#include "records/caserecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cbc {

class Database;

// One of a patient's result sets, as the history list shows it.
struct PatientResultSet
{
    qint64 id = 0;
    QString recordNo;   // the case record it belongs to
    QString sampleId;   // id2
    QString measuredAt; // riqi
    int flagCount = 0;  // items with a flag
};

// One value of a parameter in a patient's trend.
struct TrendPoint
{
    qint64 resultSetId = 0;
    QString measuredAt; // riqi
    QString value;      // as stored
    QString range;      // the range text it was judged by
    QString flag;
};

// Whose results: every case record of a 病历号, and further case records named one by one.
struct PatientRecords
{
    QString caseNumber;  // as stored; empty: none
    QStringList records; // keys as text
};

// The patient a result set belongs to, seen from that result set.
struct PatientScope
{
    qint64 resultSetId = 0;
    QString measuredAt; // the result set's riqi: what was measured before it is earlier
    PatientRecords patient;
};

// The result set measured last before the current one, with its values by parameter code.
struct PreviousResult
{
    PatientResultSet set;
    QHash<QString, QString> values; // code (trimmed) -> value as stored
};

// A patient's results across case records. Case records with the same non-empty 病历号 are one
// patient. A record without one stands alone: records with the same name and sex are only offered
// (possibleSamePatient), and count as the patient's when the caller passes the ones the operator
// took. Quality-control runs belong to no case record and never appear. Every call throws cbc::Error
// with the database's text.
class PatientHistory
{
public:
    explicit PatientHistory(Database &db);

    // The record itself and every other record with the same 病历号 (compared whole, as the search's
    // filter does); one of blanks only is none.
    PatientRecords patientOf(qint64 recordNo) const;
    // Whether a case record carries this 病历号.
    bool caseNumberExists(const QString &caseNumber) const;
    // Without a 病历号: the other records with the same name and sex, oldest first; none when the
    // record has a 病历号 or no name.
    QList<CaseRecordSummary> possibleSamePatient(qint64 recordNo) const;

    // The patient of a result set with the records the operator took as the same patient; none when the
    // result set is gone or belongs to no case record.
    std::optional<PatientScope> scopeOf(qint64 resultSetId, const QStringList &takenRecords = {}) const;
    // The patient's result sets measured before the scope's one, newest first. None when the scope's
    // result set has no measuring time yet.
    QList<PatientResultSet> earlierResultSets(const PatientScope &scope) const;
    // The newest of them with its values; none when there is no earlier result set.
    std::optional<PreviousResult> previousResult(const PatientScope &scope) const;
    // Every measured value of one parameter code of the patient, oldest first.
    QList<TrendPoint> trend(const PatientRecords &patient, const QString &code) const;

private:
    QList<PatientResultSet> resultSetsOf(const PatientRecords &patient) const;

    Database &m_db;
};

} // namespace cbc
