#pragma once

#include "records/changehistory.h"

#include <QHash>
#include <QObject>

namespace cbc {

class Dataset;

// Which of the listed result items the operator corrected since the import, and what the analyzer
// sent, so the result grid can mark them. Read from the history when the list is next shown after
// it was reloaded or a row was stored.
class CorrectedItems : public QObject
{
    Q_OBJECT

public:
    CorrectedItems(Dataset &items, const ChangeHistory &history, QObject *parent = nullptr);

    // Empty unless that field of the item on that line was corrected: then what it held at first.
    QString note(int row, const QString &field) const;

private:
    void refresh() const;

    Dataset &m_items;
    const ChangeHistory &m_history;
    mutable bool m_stale = true;
    mutable QHash<QString, QHash<QString, QString>> m_originals;
};

} // namespace cbc
