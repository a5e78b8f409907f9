#pragma once

#include "records/patienthistory.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace cbc {

class DataStore;

// "历史结果": the earlier result sets of the patient of the current result set (date, sample number,
// how many items are flagged), newest first; clicking one lists its values beside the current ones with
// the change. A record without a 病历号 has no history of its own: the records of the same name and
// sex are offered as "可能为同一病人" in a box the operator ticks to list their result sets too, marked
// as such; nothing is stored by ticking it, and the Δ marks and the report never count them.
class PatientHistoryPanel : public QWidget
{
    Q_OBJECT

public:
    PatientHistoryPanel(DataStore &store, QWidget *parent = nullptr);

    // Lists the history of the current result set of the window's lists (none: empty).
    void refresh();
    // The earlier result set on that line beside the current one.
    void compareWith(int line);
    // The possible same patient's records while the operator has taken them, else none.
    QStringList takenRecords() const;
    // The current result set's patient with the taken records; none without a current result set.
    std::optional<PatientScope> scope() const;

    QLabel *heading = nullptr;
    QCheckBox *possibleSamePatient = nullptr; // 可能为同一病人
    QTableWidget *earlierList = nullptr;
    QLabel *comparisonTitle = nullptr;
    QTableWidget *comparison = nullptr;

signals:
    void failed(const QString &text);

private:
    void run(const std::function<void()> &command);
    void showEarlier();
    std::optional<qint64> currentResultSet() const;

    DataStore &m_store;
    std::optional<qint64> m_current;
    QString m_currentRecord; // the case record of m_current
    QList<CaseRecordSummary> m_offers;
    QList<PatientResultSet> m_earlier;
};

} // namespace cbc
