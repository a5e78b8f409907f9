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

// Templates that read or lay out but cannot print one honest page of a record: each is refused with a
// message naming what is wrong. Adds the columns "xml" and "named".
inline void addRefusalRows()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("named");
    const auto row = [](const char *name, const char *from, const QByteArray &to, const char *named) {
        QByteArray xml = goodTemplate();
        if (xml.count(from) != 1)
            qFatal("%s: \"%s\" is not once in the template", name, from);
        QTest::newRow(name) << xml.replace(from, to) << QString::fromUtf8(named);
    };
    const char *line = "<line name=\"Line1\"";
    const auto before = [&](const char *element) { return QByteArray(element) + "\n" + line; };
    row("unknown chart picture", line, before("<picture name=\"Pic\" x=\"1\" y=\"1\" width=\"9\" height=\"9\" picture=\"p9\"/>"), "p9");
    row("picture of an unknown dataset", line,
        before("<picture name=\"Pic\" x=\"1\" y=\"1\" width=\"9\" height=\"9\" dataset=\"nosuch\" field=\"icon\"/>"), "nosuch");
    row("picture of an unknown field", line,
        before("<picture name=\"Pic\" x=\"1\" y=\"1\" width=\"9\" height=\"9\" dataset=\"setname\" field=\"nosuchfield\"/>"),
        "nosuchfield");
    row("text of an unknown dataset", "[setname.\"hospital\"]", "[nosuch.\"hospital\"]", "nosuch");
    row("text of an unknown field", "[setname.\"hospital\"]", "[setname.\"nosuchfield\"]", "nosuchfield");
    row("data band of an unknown dataset", "</report>",
        "<band kind=\"data\" name=\"Rows\" dataset=\"nosuch\" height=\"20\"/>\n</report>", "nosuch");
    row("entity declared", "<report>", "<!DOCTYPE report [<!ENTITY big \"a lot\">]>\n<report>", "big");
    row("external entity", "<report>", "<!DOCTYPE report [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n<report>",
        "secret");
    row("larger than 1 MB", "</report>", "<!--" + QByteArray(1024 * 1024, 'x') + "-->\n</report>", "1 MB");
    row("two pages for one record", "</report>",
        "<band kind=\"data\" name=\"Rows\" dataset=\"shuju\" height=\"600\"/>\n</report>", "只能有一页");
}

} // namespace badtemplates
