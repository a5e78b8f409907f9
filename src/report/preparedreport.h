#pragma once

#include "report/reporttemplate.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QIODevice;

namespace cbc {

// What a renderer draws: positions in report units (1/96 inch) from the page's top left corner.
struct PagePrimitive
{
    enum class Kind { Text, Picture, Line, Rectangle, ShadedRectangle };

    Kind kind = Kind::Text;
    QString objectName;      // the template object or band it comes from
    QRectF rect;             // text box, picture area, rectangle
    QLineF line;             // line
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QImage image;
    double penWidth = 0;     // line and rectangle outline
    QColor color = Qt::black; // outline, or the fill of a shaded rectangle
    double blend = 0;        // shaded rectangle: how far its upper half is lightened towards white

    bool operator==(const PagePrimitive &) const = default;
};

struct ReportPage
{
    QList<PagePrimitive> primitives;
    bool operator==(const ReportPage &) const = default;
};

// A laid-out report, ready for any renderer; can be saved and loaded as a file of our own.
struct PreparedReport
{
    QSizeF pageSize;
    QList<ReportPage> pages;

    // Every text of a page, top to bottom and left to right.
    QString pageText(int page) const;

    void save(QIODevice &device) const;
    // Throws cbc::Error when the data is not a prepared report.
    static PreparedReport load(QIODevice &device);
    void saveFile(const QString &path) const;
    static PreparedReport loadFile(const QString &path);

    bool operator==(const PreparedReport &) const = default;
};

// Text inside a text box keeps this distance from the box's edges.
inline constexpr double kTextGapX = 2.0;
inline constexpr double kTextGapY = 1.0;

} // namespace cbc
