#include "histogram/ui/histogramactions.h"

#include "histogram/histogramfiles.h"
#include "histogram/histogrampoints.h"
#include "histogram/ui/chartcolumn.h"
#include "records/datamodule.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString currentText(const Dataset &dataset, const QString &field)
{
    return dataset.isOpen() ? dataset.text(field) : QString();
}

} // namespace

HistogramActions::HistogramActions(TDataModule4 &store, ChartColumn &charts, const DataFolder &folder)
    : m_store(store)
    , m_charts(charts)
    , m_folder(folder)
{
}

HistogramTexts HistogramActions::currentTexts() const
{
    const Dataset &rows = m_store.histogramRows();
    return {currentText(rows, u"RBC"_s), currentText(rows, u"PLT"_s), currentText(rows, u"WBC"_s)};
}

const QList<int> &HistogramActions::decodedValues(Histogram histogram) const
{
    switch (histogram) {
    case Histogram::Plt: return Memo16;
    case Histogram::Rbc: return Memo17;
    case Histogram::Wbc: break;
    }
    return Memo18;
}

void HistogramActions::huatu()
{
    m_charts.setAxisLabels();
    m_charts.clearSeries();
    decodeAndDraw();
}

void HistogramActions::Act_up()
{
    m_charts.setAxisLabels();

    Dataset &rows = m_store.histogramRows();
    rows.setStatement(u"select * from shuju where hao=:hao"_s);
    rows.setParameter(u"hao"_s, currentText(m_store.caseRecords(), u"no"_s));
    rows.open();

    Dataset &items = m_store.resultItems();
    items.setStatement(u"select * from bl_suju where hao=:hao"_s);
    items.setParameter(u"hao"_s, currentText(rows, u"id"_s));
    items.open();

    m_charts.clearSeries();
    // The stored texts are in the analyzer's character form: decode them as a click would, rather
    // than reading them as lists of numbers, which draws only stray points.
    decodeAndDraw();
}

void HistogramActions::Button13Click()
{
    writeHistogramFiles(m_folder, currentTexts());
}

void HistogramActions::decodeAndDraw()
{
    const HistogramTexts texts = currentTexts();
    // Each list is replaced only once its text decoded; a bad escape leaves the charts empty.
    Memo16 = decodeHistogram(texts.plt);
    Memo17 = decodeHistogram(texts.rbc);
    Memo18 = decodeHistogram(texts.wbc);
    m_charts.draw({histogramPoints(Memo16, kPltWbcPointCount), histogramPoints(Memo17),
                   histogramPoints(Memo18, kPltWbcPointCount)});
}

} // namespace cbc
