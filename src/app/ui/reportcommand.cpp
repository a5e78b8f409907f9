#include "app/ui/reportcommand.h"

#include "histogram/ui/chartcolumn.h"
#include "records/datastore.h"
#include "report/ui/reportpreview.h"
#include "app/reportinputs.h"
#include "app/ui/guard.h"

#include <QImage>
#include <QScreen>

namespace cbc {

std::unique_ptr<ReportPreview> prepareReportPreview(QWidget *parent, ChartColumn &charts, DataStore &store,
                                                    const DataFolder &folder)
{
    ensureChartPictureFolder(folder);
    charts.saveChartPictures(folder);
    LoadedTemplate loaded = loadReportTemplate(folder);
    ReportData data = collectReportData(store.db(), shownReportKeys(store), folder);
    ReportSource source(std::move(loaded.layout), std::move(data), ReportSource::Pages::One);
    // A template the data cannot fill, or one that needs a second page, is refused before a preview opens.
    source.prepare(QImage(1, 1, QImage::Format_RGB32));
    if (!loaded.notice.isEmpty())
        showMessage(parent, loaded.notice);
    return std::make_unique<ReportPreview>(std::move(source), parent);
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
