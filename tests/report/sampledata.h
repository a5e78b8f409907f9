/*
 * Builds one ReportData in memory for the engine tests, with no database behind it. Each call
 * gives the same patient fields, a settings row with an empty icon, `resultItems` numbered result
 * rows, three white 432×300 chart pictures named p1 to p3, and a fixed report date.
 */
#pragma once

#include "report/reportdata.h"

#include <QImage>

// A case record with its patient details, the settings row and `resultItems` result items, three
// blank chart pictures.
inline cbc::ReportData sampleReportData(int resultItems)
{
    using namespace Qt::StringLiterals;
    cbc::ReportData data;
    data.caseRecord = {{u"name"_s, u"白血明"_s}, {u"sex"_s, u"男"_s}, {u"age"_s, u"45"_s}, {u"keshi"_s, u"内科"_s},
                       {u"jianchayisheng"_s, u"李民"_s}, {u"chaoshenghao"_s, u"12"_s}, {u"PatientID"_s, u"J1"_s},
                       {u"blh"_s, u"B1"_s}, {u"yongyao"_s, u"静脉血"_s}};
    // The icon is an empty byte array, so the built-in layout places no logo picture. The layout
    // test checks that Picture1 is absent.
    data.settings = {{u"hospital"_s, u"测试人民医院"_s}, {u"reportname"_s, u"血常规检验报告单"_s}, {u"icon"_s, QByteArray()}};
    for (int n = 0; n < resultItems; ++n) {
        // Row n gets the code Pn and the result "n.5". Its fx holds "↑" only when n is a multiple
        // of 3: rows 0 and 3 are flagged, rows 1 and 2 get an empty string.
        data.resultItems << cbc::ReportRow{{u"name"_s, u"P%1"_s.arg(n)}, {u"name1"_s, u"项目%1"_s.arg(n)},
                                           {u"jiegou"_s, u"%1.5"_s.arg(n)}, {u"fx"_s, n % 3 ? u""_s : u"↑"_s},
                                           {u"danwei"_s, u"g/L"_s}, {u"fanwei"_s, u"1.0-9.0"_s}};
    }
    QImage chart(432, 300, QImage::Format_RGB32);
    chart.fill(Qt::white);
    for (const QString &name : {u"p1"_s, u"p2"_s, u"p3"_s})
        data.pictures.insert(name, chart);
    // A fixed date, so the [DATE] expansion can be compared with the same QDate in the
    // field-expression test.
    data.reportDate = QDate(2026, 12, 13);
    return data;
}
