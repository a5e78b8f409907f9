/*
 * Exports a report as PDF, JPEG pages or RTF. Each format first lays the report out on the device
 * it is drawn with, or on a 1×1 image carrying that device's resolution, so that text widths match
 * the output. The bytes are encoded in memory and then go to disk through `writeExport`. PDF and
 * JPEG draw each page with `paintPage`, while RTF hands the prepared report to the RTF writer.
 */
#include "report/reportexport.h"
#include "common/fileerrors.h"

#include "common/durablefile.h"
#include "common/error.h"
#include "report/pagepainter.h"
#include "report/reportfonts.h"
#include "report/reportsource.h"
#include "report/rtfwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

Error cannotWrite(const QString &path, const QString &reason)
{
    return Error(u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), reason));
}

QString jpegPagePath(const QString &path, int page)
{
    if (page == 0)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // For page index 2 of "/r/report.jpg" this gives "/r/report_3.jpg". completeBaseName keeps the
    // earlier dots ("a.b.jpg" gives "a.b_2.jpg"), and a path without a suffix gets none.
    return info.dir().filePath(u"%1_%2%3"_s.arg(info.completeBaseName()).arg(page + 1).arg(suffix));
}

// Every export reaches the disk through the durable writer: a file is written whole or the export
// fails with the system's reason (a full disk), and an older file of that name stays as it was.
void writeExport(const QString &path, const QByteArray &bytes)
{
    try {
        writeFileDurably(path, bytes);
    } catch (const Error &e) {
        throw Error(u"无法写入 %1"_s.arg(e.text()));
    }
}

QImage measuringImage(int dpi)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // A resolution in dots per inch becomes dots per metre: 150 / 0.0254 = 5905.5, rounded to
    // 5906.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

void exportPdf(const ReportSource &report, const QString &path)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and the writer before the buffer's bytes are written to
        // disk.
        QPdfWriter writer(&pdf);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(kPdfDpi);
        writer.setCreator(u"cbcdesk"_s);
        writer.setTitle(u"血常规检验报告"_s);
        // The report's page size is turned into millimetres, and the margins are zero, so report
        // coordinates start at the paper's corner.
        writer.setPageSize(QPageSize(report.pageSize() / kUnitsPerMm, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const PreparedReport prepared = report.prepare(writer);
        QPainter painter;
        if (!painter.begin(&writer))
            throw cannotWrite(path, u"无法开始绘制"_s);
        for (int page = 0; page < prepared.pages.size(); ++page) {
            if (page > 0)
                writer.newPage();
            paintPage(painter, prepared.pages.at(page), unitScale(writer));
        }
        if (!painter.end())
            throw cannotWrite(path, u"无法完成绘制"_s);
    }
    writeExport(path, pdf.data());
}

QStringList exportJpeg(const ReportSource &report, const QString &path)
{
    const QImage measuring = measuringImage(kJpegDpi);
    // The layout measures on the 150-dpi image, the same resolution the page pictures carry, so
    // widths measured there match what is drawn.
    const PreparedReport prepared = report.prepare(measuring);
    const double scale = unitScale(measuring);
    const QSize pixels = (prepared.pageSize * scale).toSize();
    QStringList written;
    for (int page = 0; page < prepared.pages.size(); ++page) {
        QImage image(pixels, QImage::Format_RGB32);
        image.setDotsPerMeterX(measuring.dotsPerMeterX());
        image.setDotsPerMeterY(measuring.dotsPerMeterY());
        // A new RGB32 image has undefined pixels; white is the paper.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            paintPage(painter, prepared.pages.at(page), scale);
        }
        const QString pagePath = jpegPagePath(path, page);
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        QImageWriter writer(&jpeg, "jpeg");
        writer.setQuality(95);
        if (!writer.write(image))
            throw cannotWrite(pagePath, fileReasonText(writer.errorString()));
        writeExport(pagePath, jpeg.data());
        written << pagePath;
    }
    return written;
}

void exportRtf(const ReportSource &report, const QString &path)
{
    // Word processors lay the text out themselves; a fine device keeps our widths close to theirs.
    const PreparedReport prepared = report.prepare(measuringImage(kPdfDpi));
    writeExport(path, rtfDocument(prepared));
}

} // namespace cbc
