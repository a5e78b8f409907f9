#pragma once

#include "report/preparedreport.h"
#include "report/reportsource.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QToolBar;

namespace cbc {

// The modal preview of the result report (frxReport1's preview): print to the default printer, print
// through the system's print dialog, page setup, zoom, page navigation, search of the pages' text, copy, saving and loading a prepared report,
// and export as PDF, RTF and JPEG. Exports overwrite without asking and open nothing afterwards.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    explicit ReportPreview(ReportSource source, QWidget *parent = nullptr);

    // The report as last laid out for the preview.
    const PreparedReport &prepared() const { return m_prepared; }
    int currentPage() const;     // from 1
    double zoomPercent() const;

    // The commands of the toolbar, callable on their own (each throws cbc::Error on a failure).
    enum class Format { Pdf, Rtf, Jpeg };
    void exportTo(Format format, const QString &path);
    void saveTo(const QString &path) const;
    void loadFrom(const QString &path);
    // Finds the next text that holds `query` after the last hit, shows its page and marks it.
    bool findNext(const QString &query);
    void copyPage() const;
    void printToDefaultPrinter();
    // Prints on `printer` and says so in the status line only when the system took the job.
    void printTo(QPrinter &printer);
    QString statusText() const;

private:
    void buildToolBar();
    QAction *addCommand(const QString &text, const QString &shortcut, void (ReportPreview::*command)());
    void paintReport(QPrinter *printer);
    void updatePageLabel();
    // Scrolls the preview so the point (in report units) of the page stands in the middle.
    void showOnScreen(int page, const QPointF &point);
    void runGuarded(const std::function<void()> &command);

    void onPrint();
    void onPrintWithDialog();
    void onPageSetup();
    void onZoomIn();
    void onZoomOut();
    void onActualSize();
    void onFitWidth();
    void onFirstPage();
    void onPreviousPage();
    void onNextPage();
    void onLastPage();
    void onFind();
    void onCopy();
    void onSave();
    void onLoad();
    void onExportPdf();
    void onExportRtf();
    void onExportJpeg();
    void chooseExport(Format format);

    ReportSource m_source;
    PreparedReport m_prepared;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_status = nullptr;
    int m_hitPage = -1;  // the marked text of the search: page index and primitive index
    int m_hitIndex = -1;
};

} // namespace cbc
