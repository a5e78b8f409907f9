#pragma once

#include "app/station/importstation.h"
#include "app/ui/mainwindow.h"
#include "histogram/ui/chartcolumn.h"
#include "histogram/ui/histogramchartview.h"
#include "importrig.h"

#include <QLineSeries>

using namespace Qt::StringLiterals;

// The main window over a data store with one case record, current after the first showing.
struct WindowRig
{
    TempStore t;
    cbc::MainWindow window{cbc::DataFolder(t.dir.path())};

    WindowRig()
    {
        caserecords::post(*t.store);
        window.attach(t.store.get(), nullptr, nullptr, nullptr);
        window.startSession(); // searches, so a case record is current
        window.station().prepare();
    }
    int count(const QString &statement) { return caserecords::countOf(*t.store, statement); }
    // A transmission as the serial link hands it on, and the ticks of the staging timer.
    void receive(const QByteArray &bytes, int ticks = 6)
    {
        cbc::ImportDriver &driver = window.station().driver();
        driver.receiveChunk(bytes);
        for (int tick = 0; tick < ticks; ++tick)
            driver.tick();
    }
    int drawnPoints(cbc::Histogram histogram) const
    {
        const auto *charts = window.findChild<cbc::ChartColumn *>();
        return int(charts->chartView(histogram)->pointSeries()->count());
    }
};
