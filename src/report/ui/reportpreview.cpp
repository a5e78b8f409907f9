/*
 * Builds the modal print-preview dialog. The QPrintPreviewWidget asks for pages through
 * paintReport, which lays the report out from m_source on the dialog's own QPrinter, paints it
 * with the search marker, and keeps the result in m_prepared. Search, copy and save all read
 * m_prepared, so they work on what the preview last painted, while printing and exports lay the
 * report out again from m_source. Each command added by addCommand runs through runGuarded, so a
 * thrown cbc::Error becomes a message box. The marker is the pair m_hitPage and m_hitIndex, passed
 * into every repaint, and -1 clears it.
 */
#include "report/ui/reportpreview.h"

#include "common/error.h"
#include "report/pagefit.h"
#include "report/pagepainter.h"
#include "report/reportexport.h"
#include "report/reportfonts.h"
#include "report/ui/reportprinting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The dialog filter for saved prepared reports, shared by onSave and onLoad. onSave also appends
// the same suffix when the chosen name lacks it.
const QString kReportFileFilter = u"报表文件 (*.cbcreport)"_s;

} // namespace

ReportPreview::ReportPreview(ReportSource source, QWidget *parent)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_printer(QPrinter::HighResolution)
{
    setWindowTitle(u"打印预览"_s);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    // The page is drawn from the paper's corner: the report's own margins are in its layout.
    m_printer.setFullPage(true);
    // The paper size is the report's page size converted from report units to millimetres.
    // FuzzyMatch lets a size close to a standard paper take that standard, and the name is used
    // only when the size stays custom.
    m_printer.setPageSize(QPageSize(m_source.pageSize() / kUnitsPerMm, QPageSize::Millimeter, u"A4"_s,
                                    QPageSize::FuzzyMatch));
    m_printer.setPageOrientation(QPageLayout::Portrait);
    // Full page with zero margins keeps the painter's origin at the paper's corner, which the
    // offsets in paintOnPaper assume.
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0));

    // The widget emits paintRequested each time it needs its pages. paintReport therefore runs
    // again on every updatePreview call, after page setup, a search or a load.
    m_view = new QPrintPreviewWidget(&m_printer, this);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintReport);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildToolBar creates m_toolBar, so it must run before the toolbar is added to the layout.
    buildToolBar();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    m_status = new QLabel(this);
    m_status->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_status);

    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);
    // This first update triggers paintReport, which fills m_prepared. Until then, search and copy
    // see an empty report.
    m_view->updatePreview();
}

// Adds a text-only button with an optional shortcut and wires it to a member function through
// runGuarded. A cbc::Error thrown by the command therefore ends in a message box instead of
// escaping the slot.
QAction *ReportPreview::addCommand(const QString &text, const QString &shortcut, void (ReportPreview::*command)())
{
    QAction *action = m_toolBar->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    connect(action, &QAction::triggered, this, [this, command] { runGuarded([this, command] { (this->*command)(); }); });
    return action;
}

void ReportPreview::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addCommand(u"打印"_s, u"Ctrl+P"_s, &ReportPreview::onPrint);
    addCommand(u"打印…"_s, u"Ctrl+Shift+P"_s, &ReportPreview::onPrintWithDialog);
    addCommand(u"页面设置"_s, {}, &ReportPreview::onPageSetup);
    m_toolBar->addSeparator();
    addCommand(u"放大"_s, u"Ctrl++"_s, &ReportPreview::onZoomIn);
    addCommand(u"缩小"_s, u"Ctrl+-"_s, &ReportPreview::onZoomOut);
    addCommand(u"100%"_s, u"Ctrl+0"_s, &ReportPreview::onActualSize);
    addCommand(u"页宽"_s, {}, &ReportPreview::onFitWidth);
    m_toolBar->addSeparator();
    addCommand(u"首页"_s, u"Home"_s, &ReportPreview::onFirstPage);
    addCommand(u"上一页"_s, u"PgUp"_s, &ReportPreview::onPreviousPage);
    // The page label sits between the previous and next buttons. updatePageLabel refreshes it on
    // every previewChanged signal.
    m_pageLabel = new QLabel(m_toolBar);
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    m_toolBar->addWidget(m_pageLabel);
    addCommand(u"下一页"_s, u"PgDown"_s, &ReportPreview::onNextPage);
    addCommand(u"末页"_s, u"End"_s, &ReportPreview::onLastPage);
    m_toolBar->addSeparator();
    m_search = new QLineEdit(m_toolBar);
    m_search->setPlaceholderText(u"查找文字"_s);
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(180);
    m_toolBar->addWidget(m_search);
    // Pressing Return in the field and the F3 command both run onFind. Either way the search
    // continues from the last hit.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runGuarded([this] { onFind(); }); });
    addCommand(u"查找"_s, u"F3"_s, &ReportPreview::onFind);
    addCommand(u"复制"_s, u"Ctrl+C"_s, &ReportPreview::onCopy);
    m_toolBar->addSeparator();
    addCommand(u"打开报表"_s, u"Ctrl+O"_s, &ReportPreview::onLoad);
    addCommand(u"保存报表"_s, u"Ctrl+S"_s, &ReportPreview::onSave);
    m_toolBar->addSeparator();
    addCommand(u"导出 PDF"_s, {}, &ReportPreview::onExportPdf);
    addCommand(u"导出 RTF"_s, {}, &ReportPreview::onExportRtf);
    addCommand(u"导出 JPEG"_s, {}, &ReportPreview::onExportJpeg);
    m_toolBar->addSeparator();
    // Close does not go through runGuarded. It only accepts the dialog.
    QAction *close = m_toolBar->addAction(u"关闭"_s);
    connect(close, &QAction::triggered, this, &QDialog::accept);
}

// Hands the command to cbc::runGuarded with a handler that shows the given text in a critical
// message box over this dialog, titled like it.
void ReportPreview::runGuarded(const std::function<void()> &command)
{
    cbc::runGuarded(command, [this](const QString &text) { QMessageBox::critical(this, windowTitle(), text); });
}

// Runs from the widget's signal rather than a guarded command, so a layout Error goes to the
// status line instead of propagating. m_prepared is replaced only after a complete paint, so on
// either failure search, copy and save keep the previous layout.
void ReportPreview::paintReport(QPrinter *printer)
{
    PreparedReport prepared;
    try {
        prepared = m_source.prepare(*printer);
    } catch (const Error &e) {
        m_status->setText(e.text());
        return;
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        m_status->setText(u"无法显示预览"_s);
        return;
    }
    paintOnPaper(painter, *printer, prepared, {m_hitPage, m_hitIndex});
    painter.end();
    m_prepared = prepared;
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

double ReportPreview::zoomPercent() const
{
    return m_view->zoomFactor() * 100;
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(u"第 %1 / %2 页"_s.arg(m_view->currentPage()).arg(m_view->pageCount()));
}

// Each export lays the report out again from m_source. If the export throws, the status line keeps
// its old text.
void ReportPreview::exportTo(Format format, const QString &path)
{
    switch (format) {
    case Format::Pdf:
        exportPdf(m_source, path);
        break;
    case Format::Rtf:
        exportRtf(m_source, path);
        break;
    case Format::Jpeg:
        exportJpeg(m_source, path);
        break;
    }
    m_status->setText(u"已导出 %1"_s.arg(QDir::toNativeSeparators(path)));
}

// Saves the layout last painted in the preview, not a fresh one. The status line changes only when
// saveFile returns.
void ReportPreview::saveTo(const QString &path) const
{
    m_prepared.saveFile(path);
    m_status->setText(u"已保存 %1"_s.arg(QDir::toNativeSeparators(path)));
}

// The loaded pages become the new source, so later repaints, prints and exports use them. If
// loadFile throws, nothing changes. The marker is cleared because its indices belong to the old
// pages, and updatePreview then refills m_prepared before the view goes to page 1.
void ReportPreview::loadFrom(const QString &path)
{
    PreparedReport loaded = PreparedReport::loadFile(path);
    m_source = ReportSource(std::move(loaded));
    m_hitPage = m_hitIndex = -1;
    m_view->updatePreview();
    m_view->setCurrentPage(1);
    m_status->setText(u"已打开 %1"_s.arg(QDir::toNativeSeparators(path)));
}

// Lists every primitive of every page in reading order. The walk starts just after the last hit,
// wraps around, and stops at the first text primitive that holds the query, ignoring case.
bool ReportPreview::findNext(const QString &query)
{
    if (query.isEmpty())
        return false;
    // Search on from the last hit, round the end back to the first page.
    QList<std::pair<int, int>> order;
    for (int page = 0; page < m_prepared.pages.size(); ++page) {
        for (int index = 0; index < m_prepared.pages.at(page).primitives.size(); ++index)
            order.append({page, index});
    }
    // indexOf gives -1 when there was no hit, so the walk starts at 0. Example: with 3 primitives
    // and the last hit at position 2, start is 3, and the walk visits 0, 1, 2. The old hit is
    // checked last, so a single match is found again. With no primitives the loop never runs, so
    // the modulo never divides by zero.
    const qsizetype start = order.indexOf(std::pair{m_hitPage, m_hitIndex}) + 1;
    for (qsizetype step = 0; step < order.size(); ++step) {
        const auto [page, index] = order.at((start + step) % order.size());
        const PagePrimitive &p = m_prepared.pages.at(page).primitives.at(index);
        if (p.kind == PagePrimitive::Kind::Text && p.text.contains(query, Qt::CaseInsensitive)) {
            m_hitPage = page;
            m_hitIndex = index;
            // Repainting before changing the page puts the marker on the new hit.
            m_view->updatePreview();
            m_view->setCurrentPage(page + 1);
            showOnScreen(page, p.rect.center());
            m_status->setText(u"找到“%1”：第 %2 页"_s.arg(query).arg(page + 1));
            return true;
        }
    }
    // When nothing matches, the marker is painted away and the next search starts again from the
    // first page.
    m_hitPage = m_hitIndex = -1;
    m_view->updatePreview();
    m_status->setText(u"未找到“%1”"_s.arg(query));
    return false;
}

// Takes the top-level items of the widget's scene as the pages and scales the point from report
// units to the item's size. Example: an item 600 wide for a page 300 units wide gives scale 2, so
// the point (100, 50) lands at (200, 100) from the item's corner. The function returns quietly
// when the view, scene or page is missing, or the page width is zero.
void ReportPreview::showOnScreen(int page, const QPointF &point)
{
    // The preview widget shows its pages as items of a graphics scene, top to bottom.
    auto *view = m_view->findChild<QGraphicsView *>();
    if (!view || !view->scene())
        return;
    QList<QGraphicsItem *> pages;
    for (QGraphicsItem *item : view->scene()->items(Qt::AscendingOrder)) {
        if (!item->parentItem())
            pages << item;
    }
    // The scene's stacking order is not the page order. Sorting by y gives the pages top to
    // bottom.
    std::sort(pages.begin(), pages.end(), [](QGraphicsItem *a, QGraphicsItem *b) { return a->y() < b->y(); });
    if (page >= pages.size() || m_prepared.pageSize.width() <= 0)
        return;
    const QGraphicsItem *item = pages.at(page);
    const double scale = item->boundingRect().width() / m_prepared.pageSize.width();
    view->centerOn(item->mapToScene(item->boundingRect().topLeft() + point * scale));
}

// Puts both the page's text and an image of it on the clipboard. Report units are 96 per inch, so
// the image size scales by kJpegDpi / 96. Example: at 192 dpi, a page 800 units wide becomes 1600
// pixels wide.
void ReportPreview::copyPage() const
{
    // The page's text for editors, its picture for programs that take images.
    const int page = std::max(0, m_view->currentPage() - 1);
    auto *data = new QMimeData;
    data->setText(m_prepared.pageText(page));
    QImage image((m_prepared.pageSize * (kJpegDpi / 96.0)).toSize(), QImage::Format_RGB32);
    // The resolution is stored in dots per metre (an inch is 0.0254 m), so the pasted image
    // carries its dpi.
    image.setDotsPerMeterX(qRound(kJpegDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kJpegDpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPage(painter, m_prepared.pages.value(page), unitScale(image));
    }
    data->setImageData(image);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
    m_status->setText(u"已复制第 %1 页"_s.arg(page + 1));
}

// Points m_printer at the system's default printer, keeping its page setup, and prints on it. The
// name is read back so that a selection that did not take stops with an Error instead of printing
// elsewhere.
void ReportPreview::printToDefaultPrinter()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        throw Error(u"没有默认打印机"_s);
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    m_printer.setPrinterName(printer.printerName());
    if (m_printer.printerName() != printer.printerName())
        throw Error(u"无法选用默认打印机 %1"_s.arg(printer.printerName()));
    printTo(m_printer);
}

// On an Error, the failure is written to the status line and rethrown, so the guarded command also
// shows the message box. The printer is named in the status line only when printReport returns.
void ReportPreview::printTo(QPrinter &printer)
{
    m_status->clear();
    try {
        printReport(m_source, printer);
    } catch (const Error &e) {
        m_status->setText(u"打印失败：%1"_s.arg(e.text()));
        throw;
    }
    m_status->setText(u"已送往打印机 %1"_s.arg(printerShownName(printer)));
}

QString ReportPreview::statusText() const
{
    return m_status->text();
}

void ReportPreview::onPrint() { printToDefaultPrinter(); }

void ReportPreview::onPrintWithDialog()
{
    // The system's dialog chooses the printer and the copies; the page stays A4 portrait, scaled to
    // a smaller paper if one is chosen.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(u"打印"_s);
    if (dialog.exec() == QDialog::Accepted)
        printTo(m_printer);
}

// After a change of paper, the preview repaints on it. The status line warns when the report must
// shrink to fit, giving the factor as a rounded percentage (0.943 shows as 94%). A paper that fits
// clears the status line.
void ReportPreview::onPageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_view->updatePreview();
    const PageFit fit = fitOnPaper(m_source.pageSize(), paperInUnits(m_printer));
    m_status->setText(fit.factor < 1 ? u"纸张放不下整页报告，报告将缩小到 %1% 打印"_s.arg(qRound(fit.factor * 100))
                                     : QString());
}

void ReportPreview::onZoomIn() { m_view->zoomIn(); }
void ReportPreview::onZoomOut() { m_view->zoomOut(); }

void ReportPreview::onActualSize()
{
    m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_view->setZoomFactor(1.0);
}

void ReportPreview::onFitWidth() { m_view->fitToWidth(); }
void ReportPreview::onFirstPage() { m_view->setCurrentPage(1); }
void ReportPreview::onPreviousPage() { m_view->setCurrentPage(m_view->currentPage() - 1); }
void ReportPreview::onNextPage() { m_view->setCurrentPage(m_view->currentPage() + 1); }
void ReportPreview::onLastPage() { m_view->setCurrentPage(m_view->pageCount()); }
void ReportPreview::onFind() { findNext(m_search->text()); }
void ReportPreview::onCopy() { copyPage(); }

// A cancelled dialog returns an empty path, so nothing is saved. The suffix test is
// case-sensitive.
void ReportPreview::onSave()
{
    const QString path = QFileDialog::getSaveFileName(this, u"保存报表"_s, QString(), kReportFileFilter);
    if (!path.isEmpty())
        saveTo(path.endsWith(u".cbcreport"_s) ? path : path + u".cbcreport"_s);
}

void ReportPreview::onLoad()
{
    const QString path = QFileDialog::getOpenFileName(this, u"打开报表"_s, QString(), kReportFileFilter);
    if (!path.isEmpty())
        loadFrom(path);
}

// Looks up the format's filter and default suffix, then asks for a path without the overwrite
// prompt. The suffix is added only when the name has none, so "report" becomes "report.jpg", while
// "report.png" keeps its name.
void ReportPreview::chooseExport(Format format)
{
    static const QHash<Format, std::pair<QString, QString>> kinds{
        {Format::Pdf, {u"PDF 文件 (*.pdf)"_s, u".pdf"_s}},
        {Format::Rtf, {u"RTF 文件 (*.rtf)"_s, u".rtf"_s}},
        {Format::Jpeg, {u"JPEG 图片 (*.jpg *.jpeg)"_s, u".jpg"_s}},
    };
    const auto &[filter, suffix] = kinds.value(format);
    QString path = QFileDialog::getSaveFileName(this, u"导出"_s, QString(), filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += suffix;
    exportTo(format, path);
}

void ReportPreview::onExportPdf() { chooseExport(Format::Pdf); }
void ReportPreview::onExportRtf() { chooseExport(Format::Rtf); }
void ReportPreview::onExportJpeg() { chooseExport(Format::Jpeg); }

} // namespace cbc
