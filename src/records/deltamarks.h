#pragma once

#include "analyzer/deltacheck.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace cbc {

class Database;
class Dataset;

// The delta check of a result set: its items' values against the patient's previous result set, by
// the delta table; code (trimmed) -> the finding. Empty when the table is empty, the patient has no
// earlier result set or nothing changed beyond its limit.
QHash<QString, DeltaFinding> deltaFindingsOf(Database &db, qint64 resultSetId, const QStringList &takenRecords = {});

// Which listed result items changed beyond the delta table against the patient's previous result set,
// so the result grid can mark them "Δ". Worked out again when the list is next shown after it was
// reloaded or a row was stored.
class DeltaMarks : public QObject
{
    Q_OBJECT

public:
    // The patient is the one of the 病历号: a record only possibly the same patient is never compared.
    DeltaMarks(Database &db, Dataset &items, QObject *parent = nullptr);

    // The tooltip of a marked item's flag cell ("Δ 上次 …"); empty for any other cell.
    QString note(int row, const QString &field) const;

private:
    void refresh() const;

    Database &m_db;
    Dataset &m_items;
    mutable bool m_stale = true;
    mutable QHash<QString, DeltaFinding> m_findings;
};

} // namespace cbc
