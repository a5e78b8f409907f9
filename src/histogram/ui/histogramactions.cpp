#include "histogram/ui/histogramactions.h"

#include "histogram/histogramfiles.h"
#include "histogram/histogrampoints.h"
#include "histogram/ui/chartcolumn.h"
#include "records/datastore.h"
#include "records/resultsetlists.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString currentText(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

} // namespace

HistogramActions::HistogramActions(DataStore &store, ChartColumn &charts, const DataFolder &folder)
    : m_store(store)
    , m_charts(charts)
    , m_folder(folder)
{
}

HistogramTexts HistogramActions::currentTexts() const
{
    const Dataset &rows = m_store.resultSets();
    return {currentText(rows, u"RBC"_s), currentText(rows, u"PLT"_s), currentText(rows, u"WBC"_s)};
}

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

    listResultSetsOfCurrentCase(m_store);
    listItemsOfCurrentResultSet(m_store);

    m_charts.clearSeries();
    // The stored texts are in the analyzer's character form: decode them as a click would, rather
    // than reading them as lists of numbers, which draws only stray points.
    decodeAndDraw();
}

void HistogramActions::saveHistogramTexts()
{
    writeHistogramFiles(m_folder, currentTexts());
}

void HistogramActions::decodeAndDraw()
{
    const HistogramTexts texts = currentTexts();
    // Each list is replaced only once its text decoded; a bad escape leaves the charts empty.
    m_pltValues = decodeHistogram(texts.plt);
    m_rbcValues = decodeHistogram(texts.rbc);
    m_wbcValues = decodeHistogram(texts.wbc);
    m_charts.draw({histogramPoints(m_pltValues, kPltWbcPointCount), histogramPoints(m_rbcValues),
                   histogramPoints(m_wbcValues, kPltWbcPointCount)});
}

} // namespace cbc
