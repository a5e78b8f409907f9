#include "app/ui/reportcommand.h"

#include "histogram/ui/chartcolumn.h"
#include "records/datastore.h"
#include "report/ui/reportpreview.h"
#include "app/reportinputs.h"
#include "app/ui/guard.h"

#include <QScreen>

namespace cbc {

std::unique_ptr<ReportPreview> prepareReportPreview(QWidget *parent, ChartColumn &charts, DataStore &store,
                                                    const DataFolder &folder)
{
    ensureChartPictureFolder(folder);
    charts.saveChartPictures(folder);
    LoadedTemplate loaded = loadReportTemplate(folder);
    ReportData data = collectReportData(store.db(), shownReportKeys(store), folder);
    if (!loaded.notice.isEmpty())
        showMessage(parent, loaded.notice);
    return std::make_unique<ReportPreview>(ReportSource(std::move(loaded.layout), std::move(data)), parent);
}

void showReportPreview(ReportPreview &preview)
{
    // The whole work area also where no window manager maximizes.
    if (const QScreen *screen = preview.screen())
        preview.setGeometry(screen->availableGeometry());
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

} // namespace cbc
