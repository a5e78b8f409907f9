#pragma once

#include "histogram/histogramtext.h"

#include <QList>

namespace cbc {

class ChartColumn;
class DataFolder;
class DataStore;

// The three histograms as a click on a result set draws them, from texts read by whatever means;
// throws cbc::Error for a malformed "\x" escape.
void drawHistogramTexts(ChartColumn &charts, const HistogramTexts &texts);

// Drawing the histograms of the current result set, and copying its texts to the temp folder.
// Errors (a malformed "\x" escape, a database or file error) are thrown as cbc::Error for the
// calling handler to show.
class HistogramActions
{
public:
    HistogramActions(DataStore &store, ChartColumn &charts, const DataFolder &folder);

    // Redraws the result set that is current in the result-set list.
    void drawHistograms(); // huatu
    // After a search: reloads the result sets of the current case record and the result items of
    // its first row, then draws that row exactly as drawHistograms does.
    void reloadAndDrawFirstResultSet(); // Act_up
    // Writes the three texts of the current result set to temp/wbc.txt, plt.txt and rbc.txt.
    void saveHistogramTexts(); // Button13Click

    // The decoded values of the last drawn row.
    const QList<int> &decodedValues(Histogram histogram) const;
    // The texts of the current result set; empty when there is none.
    HistogramTexts currentTexts() const;

private:
    void decodeAndDraw();

    DataStore &m_store;
    ChartColumn &m_charts;
    const DataFolder &m_folder;
    QList<int> m_pltValues; // Memo16: decoded PLT values of the last drawn result set
    QList<int> m_rbcValues; // Memo17: decoded RBC values
    QList<int> m_wbcValues; // Memo18: decoded WBC values
};

} // namespace cbc
