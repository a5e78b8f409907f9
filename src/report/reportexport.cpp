#include "report/reportexport.h"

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
#include <QSaveFile>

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
    return info.dir().filePath(u"%1_%2%3"_s.arg(info.completeBaseName()).arg(page + 1).arg(suffix));
}

QImage measuringImage(int dpi)
{
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

void exportPdf(const ReportSource &report, const QString &path)
{
    // QPdfWriter writes straight to the file; a temporary file keeps an old export whole on failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(kPdfDpi);
        writer.setCreator(u"cbcdesk"_s);
        writer.setTitle(u"血常规检验报告"_s);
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
        painter.end();
    }
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

QStringList exportJpeg(const ReportSource &report, const QString &path)
{
    const QImage measuring = measuringImage(kJpegDpi);
    const PreparedReport prepared = report.prepare(measuring);
    const double scale = unitScale(measuring);
    const QSize pixels = (prepared.pageSize * scale).toSize();
    QStringList written;
    for (int page = 0; page < prepared.pages.size(); ++page) {
        QImage image(pixels, QImage::Format_RGB32);
        image.setDotsPerMeterX(measuring.dotsPerMeterX());
        image.setDotsPerMeterY(measuring.dotsPerMeterY());
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            paintPage(painter, prepared.pages.at(page), scale);
        }
        const QString pagePath = jpegPagePath(path, page);
        QSaveFile file(pagePath);
        if (!file.open(QIODevice::WriteOnly))
            throw cannotWrite(pagePath, file.errorString());
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(95);
        if (!writer.write(image))
            throw cannotWrite(pagePath, writer.errorString());
        if (!file.commit())
            throw cannotWrite(pagePath, file.errorString());
        written << pagePath;
    }
    return written;
}

void exportRtf(const ReportSource &report, const QString &path)
{
    // Word processors lay the text out themselves; a fine device keeps our widths close to theirs.
    const PreparedReport prepared = report.prepare(measuringImage(kPdfDpi));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    file.write(rtfDocument(prepared));
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

} // namespace cbc
