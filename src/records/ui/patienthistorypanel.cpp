/*
 * Builds the 历史结果 panel, which has a list of the current result set's earlier result sets and a
 * table comparing one of them, item by item, with the current set. refresh reads the current
 * result set from the store's result-set dataset, looks up its case record and the same-name
 * offers, and then calls showEarlier, which fills the upper list from scope(). A click on a row
 * calls compareWith, which fills the lower table. m_current, m_currentRecord, m_offers and
 * m_earlier carry state between these calls, so compareWith only indexes what the last showEarlier
 * listed. Checkbox toggles and row clicks go through run, whose runGuarded error callback emits
 * failed.
 */
#include "records/ui/patienthistorypanel.h"

#include "analyzer/flagging.h"
#include "common/error.h"
#include "db/dataset.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/resultsets.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// Makes an empty table with one column per title: items cannot be edited, a click selects a whole
// row, and the columns stretch to fill the width.
QTableWidget *readOnlyTable(const QStringList &titles, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// Fills one row that is already inserted, left to right, with one new item per text; columns past
// the end of texts are left untouched.
void setRow(QTableWidget *table, int row, const QStringList &texts)
{
    for (int column = 0; column < texts.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(texts[column]));
}

// "当前 − 所选" when both are numbers; empty otherwise.
QString changeText(const QString &current, const QString &earlier)
{
    const std::optional<double> now = toNumber(current);
    const std::optional<double> before = toNumber(earlier);
    // If either side is not read as a number, the change cell stays empty.
    if (!now || !before)
        return {};
    const double change = *now - *before;
    // Ten significant digits hide float noise, and only a rise gets an explicit plus. Current
    // "5.2" against "4.0" gives 1.2000000000000002, shown as "+1.2". Against "4.0", "3.5" shows
    // "-0.5" and an equal value shows "0".
    return (change > 0 ? u"+"_s : QString()) + QString::number(change, 'g', 10);
}

} // namespace

// Widgets are stacked top to bottom; with stretches 2 and 3, the comparison table takes three
// fifths of the spare height.
PatientHistoryPanel::PatientHistoryPanel(DataStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(u"patientHistoryPanel"_s);
    heading = new QLabel(u"历史结果"_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    possibleSamePatient = new QCheckBox(this);
    possibleSamePatient->setObjectName(u"possibleSamePatient"_s);
    // Stays hidden until refresh finds offers for the current case record.
    possibleSamePatient->hide();
    earlierList = readOnlyTable({u"日期"_s, u"样本号"_s, u"异常项目数"_s, u"病历"_s}, this);
    earlierList->setObjectName(u"earlierResultSets"_s);
    comparisonTitle = new QLabel(this);
    comparison = readOnlyTable({u"项目"_s, u"本次"_s, u"所选"_s, u"变化"_s}, this);
    comparison->setObjectName(u"resultComparison"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(possibleSamePatient);
    layout->addWidget(earlierList, 2);
    layout->addWidget(comparisonTitle);
    layout->addWidget(comparison, 3);

    // Ticking or unticking changes takenRecords and with it the scope, so the earlier list is
    // rebuilt.
    connect(possibleSamePatient, &QCheckBox::toggled, this, [this] { run([this] { showEarlier(); }); });
    // cellClicked passes the row, then the column; only the row is kept, as the index into
    // m_earlier.
    connect(earlierList, &QTableWidget::cellClicked, this, [this](int line) { run([this, line] { compareWith(line); }); });
}

void PatientHistoryPanel::run(const std::function<void()> &command)
{
    runGuarded(command, [this](const QString &text) { emit failed(text); });
}

// There is no current result set while the dataset is closed, has no rows, or is inserting a row,
// so no key is read in those states.
std::optional<qint64> PatientHistoryPanel::currentResultSet() const
{
    Dataset &sets = m_store.resultSets();
    if (!sets.isOpen() || sets.isEmpty() || sets.state() == Dataset::State::Insert)
        return std::nullopt;
    return sets.value(tables::ResultSet::key).toLongLong();
}

void PatientHistoryPanel::refresh()
{
    m_current = currentResultSet();
    QString record;
    if (m_current)
        record = ResultSetRepository(m_store.db()).recordOf(*m_current).value_or(QString());
    // An empty record number gives an empty offer list, which hides the box below.
    m_offers = record.isEmpty() ? QList<CaseRecordSummary>() : PatientHistory(m_store.db()).possibleSamePatient(record.toLongLong());
    // Blocks toggled while the box is adjusted, so setChecked(false) does not trigger a second
    // showEarlier; the single call comes at the end.
    const QSignalBlocker quiet(possibleSamePatient);
    if (record != m_currentRecord)
        possibleSamePatient->setChecked(false); // an offer is taken anew for each case record
    m_currentRecord = record;
    possibleSamePatient->setVisible(!m_offers.isEmpty());
    // The count is the number of offers; for example, 2 offers read "另有 2 份".
    possibleSamePatient->setText(u"可能为同一病人：另有 %1 份同名同性别的病历（本病历无病历号），勾选后一并列出"_s.arg(m_offers.size()));
    showEarlier();
}

// Empty unless the box is ticked; otherwise it holds each offer's record number as text.
QStringList PatientHistoryPanel::takenRecords() const
{
    QStringList records;
    if (possibleSamePatient->isChecked())
        for (const CaseRecordSummary &offer : m_offers)
            records << QString::number(offer.no);
    return records;
}

std::optional<PatientScope> PatientHistoryPanel::scope() const
{
    // Without a current result set there is no patient; otherwise PatientHistory builds the scope
    // from the set's key and the taken records.
    if (!m_current)
        return std::nullopt;
    return PatientHistory(m_store.db()).scopeOf(*m_current, takenRecords());
}

void PatientHistoryPanel::showEarlier()
{
    // Both tables, the title and m_earlier are cleared first, so a comparison never outlives the
    // list it came from.
    earlierList->setRowCount(0);
    comparison->setRowCount(0);
    comparisonTitle->clear();
    m_earlier.clear();
    const std::optional<PatientScope> patient = scope();
    if (patient)
        m_earlier = PatientHistory(m_store.db()).earlierResultSets(*patient);
    const QStringList taken = takenRecords();
    for (const PatientResultSet &set : std::as_const(m_earlier)) {
        const int row = earlierList->rowCount();
        earlierList->insertRow(row);
        // A row whose record is among the taken offers is marked; record 57 shows as
        // "57（可能为同一病人）".
        const QString record = taken.contains(set.recordNo) ? u"%1（可能为同一病人）"_s.arg(set.recordNo) : set.recordNo;
        setRow(earlierList, row, {set.measuredAt.trimmed(), set.sampleId.trimmed(), QString::number(set.flagCount), record});
    }
    // Three headings cover three cases: no current result set, no earlier results, or the count
    // with a hint to click.
    heading->setText(!patient ? u"历史结果"_s
                     : m_earlier.isEmpty() ? u"历史结果：没有更早的结果"_s
                                           : u"历史结果：%1 次更早的结果，点击一行与本次对照"_s.arg(m_earlier.size()));
}

void PatientHistoryPanel::compareWith(int line)
{
    // Ignores a click when there is no current set or when the row is outside m_earlier, as after
    // the list was cleared.
    if (!m_current || line < 0 || line >= m_earlier.size())
        return;
    ResultSetRepository sets(m_store.db());
    const std::optional<ResultSet> current = sets.resultSet(*m_current);
    const std::optional<ResultSet> earlier = sets.resultSet(m_earlier[line].id);
    // Either set may have been deleted after the list was filled; this becomes an error passed
    // through run instead of a half-filled table.
    if (!current || !earlier)
        throw Error(u"该结果记录已不存在"_s);
    // Earlier values are keyed by trimmed item code; with a duplicate code, the last inserted
    // value wins.
    QHash<QString, QString> before;
    for (const ResultItem &item : earlier->items)
        before.insert(item.code.trimmed(), item.value.trimmed());
    comparison->setRowCount(0);
    // Rows follow the current set's items. An item missing from the earlier set gets an empty
    // earlier value and so an empty change, and items only in the earlier set are not shown.
    for (const ResultItem &item : current->items) {
        const int row = comparison->rowCount();
        comparison->insertRow(row);
        const QString earlierValue = before.value(item.code.trimmed());
        setRow(comparison, row,
               {item.code.trimmed() + u' ' + item.name, item.value.trimmed() + u' ' + item.flag, earlierValue,
                changeText(item.value, earlierValue)});
    }
    comparisonTitle->setText(u"本次（%1）与 %2 的结果对照"_s.arg(current->date.trimmed(), earlier->date.trimmed()));
}

} // namespace cbc
