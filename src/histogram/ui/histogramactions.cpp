/*
 * Reads the three histogram texts of the current result set from the data store, decodes each into
 * a list of integers and hands the resulting points to the chart column. drawHistogramTexts does
 * the same for texts the caller supplies, and keeps its decoded lists local. HistogramActions
 * instead decodes into its three member lists, which decodedValues then returns. Every drawing
 * path sets the axis labels and clears the series before it decodes. The lists are assigned one at
 * a time, PLT first.
 */
#include "histogram/ui/histogramactions.h"

#include "histogram/histogramfiles.h"
#include "histogram/histogrampoints.h"
#include "histogram/ui/chartcolumn.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/resultsetlists.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// An empty string stands for a closed dataset, so currentTexts yields empty texts when no result
// set is open.
QString currentText(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

// Holds references so that one decode step can fill either the caller's local lists or the member
// lists of HistogramActions.
struct DecodedValues
{
    QList<int> &plt;
    QList<int> &rbc;
    QList<int> &wbc;
};

// Each list is replaced only once its text decoded; a bad escape leaves the charts empty.
void decodeAndDraw(ChartColumn &charts, const HistogramTexts &texts, const DecodedValues &values)
{
    values.plt = decodeHistogram(texts.plt);
    values.rbc = decodeHistogram(texts.rbc);
    values.wbc = decodeHistogram(texts.wbc);
    // PLT and WBC pass kPltWbcPointCount to histogramPoints, while RBC takes its default.
    charts.draw({histogramPoints(values.plt, kPltWbcPointCount), histogramPoints(values.rbc),
                 histogramPoints(values.wbc, kPltWbcPointCount)});
}

} // namespace

void drawHistogramTexts(ChartColumn &charts, const HistogramTexts &texts)
{
    QList<int> plt;
    QList<int> rbc;
    QList<int> wbc;
    charts.setAxisLabels();
    charts.clearSeries();
    decodeAndDraw(charts, texts, {plt, rbc, wbc});
}

HistogramActions::HistogramActions(DataStore &store, ChartColumn &charts, const DataFolder &folder)
    : m_store(store)
    , m_charts(charts)
    , m_folder(folder)
{
}

HistogramTexts HistogramActions::currentTexts() const
{
    const Dataset &rows = m_store.resultSets();
    return {currentText(rows, tables::ResultSet::rbc), currentText(rows, tables::ResultSet::plt),
            currentText(rows, tables::ResultSet::wbc)};
}

// Wbc, and any value outside the three named cases, falls through to the WBC list.
const QList<int> &HistogramActions::decodedValues(Histogram histogram) const
{
    switch (histogram) {
    case Histogram::Plt: return m_pltValues;
    case Histogram::Rbc: return m_rbcValues;
    case Histogram::Wbc: break;
    }
    return m_wbcValues;
}

void HistogramActions::drawHistograms()
{
    m_charts.setAxisLabels();
    m_charts.clearSeries();
    decodeAndDraw();
}

void HistogramActions::reloadAndDrawFirstResultSet()
{
    m_charts.setAxisLabels();

    // The result sets are listed before their items, and both before decoding, so currentTexts
    // reads the row the reload made current.
    listResultSetsOfCurrentCase(m_store);
    listItemsOfCurrentResultSet(m_store);

    m_charts.clearSeries();
    // The stored texts are in the analyzer's character form: decode them as a click would, rather
    // than reading them as lists of numbers, which draws only stray points.
    decodeAndDraw();
}

void HistogramActions::saveHistogramTexts()
{
    // Writes whatever the current row holds, including empty texts when no result set is open.
    writeHistogramFiles(m_folder, currentTexts());
}

void HistogramActions::decodeAndDraw()
{
    // Qualified so that it reaches the free function in the anonymous namespace, which the member
    // of the same name would otherwise hide.
    cbc::decodeAndDraw(m_charts, currentTexts(), {m_pltValues, m_rbcValues, m_wbcValues});
}

} // namespace cbc
