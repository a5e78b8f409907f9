#pragma once

#include "histogram/histogramtext.h"

#include <QList>

namespace cbc {

class ChartColumn;
class DataFolder;
class TDataModule4;

// Drawing the histograms of the current result set, and copying its texts to the temp folder.
// Errors (a malformed "\x" escape, a database or file error) are thrown as cbc::Error for the
// calling handler to show.
class HistogramActions
{
public:
    HistogramActions(TDataModule4 &store, ChartColumn &charts, const DataFolder &folder);

    // Redraws the histogram row that is current in the histogram rows.
    void huatu();
    // After a search: reloads the histogram rows of the current case record and the result items of
    // its first row, then draws that row exactly as huatu does.
    void Act_up();
    // Writes the three texts of the current histogram row to temp/wbc.txt, plt.txt and rbc.txt.
    void Button13Click();

    // The decoded values of the last drawn row.
    const QList<int> &decodedValues(Histogram histogram) const;
    // The texts of the current histogram row; empty when there is none.
    HistogramTexts currentTexts() const;

private:
    void decodeAndDraw();

    TDataModule4 &m_store;
    ChartColumn &m_charts;
    const DataFolder &m_folder;
    QList<int> Memo16; // decoded PLT values of the last drawn row
    QList<int> Memo17; // decoded RBC values
    QList<int> Memo18; // decoded WBC values
};

} // namespace cbc
