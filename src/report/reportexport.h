#pragma once

#include <QString>
#include <QStringList>

namespace cbc {

class ReportSource;

// Writes a report to a file, laid out on the metrics of the device each format is drawn on. Every
// export overwrites the file without asking and opens nothing afterwards. Each throws cbc::Error
// naming the file when it cannot be written, or the text of a layout error.

// PDF 1.6 (the newest Qt writes), fonts embedded, one PDF page per report page.
void exportPdf(const ReportSource &report, const QString &path);
// One JPEG picture per page at 150 dots per inch: `path` for the first page, "name_2.jpg" and so on
// for the others. Returns the files written.
QStringList exportJpeg(const ReportSource &report, const QString &path);
// RTF: every text, picture and line anchored to the page, pictures as PNG.
void exportRtf(const ReportSource &report, const QString &path);

inline constexpr int kJpegDpi = 150;
inline constexpr int kPdfDpi = 1200;

} // namespace cbc
