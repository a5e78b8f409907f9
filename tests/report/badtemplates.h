#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// Report templates with one number that cannot lay out a page, each with the object the refusal must
// name. Every other number is the sane one of goodTemplate(). Adds the columns "xml" and "object".
namespace badtemplates {

inline QByteArray goodTemplate()
{
    return "<report>\n"
           "<page width-mm=\"210\" height-mm=\"297\" margin-mm=\"10\"/>\n"
           "<band kind=\"title\" name=\"Title\" height=\"100\" fill=\"#c0c0ff\" fill-blend=\"0.5\">\n"
           "<text name=\"Memo1\" x=\"10\" y=\"10\" width=\"200\" height=\"20\" font-size=\"13\">[setname.\"hospital\"]</text>\n"
           "<line name=\"Line1\" x1=\"0\" y1=\"50\" x2=\"300\" y2=\"50\" width=\"1\"/>\n"
           "</band>\n"
           "</report>\n";
}

inline void addRows()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("object");
    const auto row = [](const char *name, const char *from, const char *to, const QString &object) {
        QByteArray xml = goodTemplate();
        if (xml.count(from) != 1)
            qFatal("%s: \"%s\" is not once in the template", name, from);
        QTest::newRow(name) << xml.replace(from, to) << object;
    };
    const QString memo = QStringLiteral("<text name=\"Memo1\">");
    row("width 1e300", "width=\"200\"", "width=\"1e300\"", memo);
    row("negative position", "x=\"10\"", "x=\"-10\"", memo);
    row("font size nan", "font-size=\"13\"", "font-size=\"nan\"", memo);
    row("font size 1e8", "font-size=\"13\"", "font-size=\"1e8\"", memo);
    row("font size 0", "font-size=\"13\"", "font-size=\"0\"", memo);
    row("band 1e9 high", "height=\"100\"", "height=\"1e9\"", QStringLiteral("<band name=\"Title\">"));
    row("fill blend 40", "fill-blend=\"0.5\"", "fill-blend=\"40\"", QStringLiteral("<band name=\"Title\">"));
    row("line width inf", "width=\"1\"", "width=\"inf\"", QStringLiteral("<line name=\"Line1\">"));
    row("page 1e300 mm wide", "width-mm=\"210\"", "width-mm=\"1e300\"", QStringLiteral("<page>"));
    row("margin nan", "margin-mm=\"10\"", "margin-mm=\"nan\"", QStringLiteral("<page>"));
}

} // namespace badtemplates
