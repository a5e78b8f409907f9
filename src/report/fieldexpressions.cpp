/*
 * Turns the field expressions of a template text into printed values. One pattern finds both
 * forms, [DATE] and [dataset."field"], and serves two callers: `unknownDatasetExpressions` only
 * collects expressions whose dataset name is not known, while `expandFields` copies the text
 * between matches and puts a value in place of each match. The dataset name picks a row of
 * ReportData, and the field is looked up in that row. A missing dataset or field throws.
 */
#include "report/fieldexpressions.h"

#include "common/error.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// For "shuju" the band's current row comes first; outside a band it is the first result item, or a
// static empty row when there are none, which lets expandFields print nothing for it.
const ReportRow *datasetRow(const QString &dataset, const ReportData &data, const ReportRow *currentItem,
                            const QString &expression)
{
    static const ReportRow noRow;
    if (dataset == QStringView(ReportDatasets::caseRecord))
        return &data.caseRecord;
    if (dataset == QStringView(ReportDatasets::settings))
        return &data.settings;
    if (dataset == QStringView(ReportDatasets::review))
        return &data.review;
    if (dataset == QStringView(ReportDatasets::sample))
        return &data.sample;
    if (dataset == QStringView(ReportDatasets::resultItems)) {
        if (currentItem)
            return currentItem;
        return data.resultItems.isEmpty() ? &noRow : &data.resultItems.first();
    }
    throw Error(u"报表模板中的数据集不存在：%1"_s.arg(expression));
}

QString fieldText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    return value.toString();
}

const QRegularExpression &fieldExpression()
{
    // Group 1 is the dataset, which holds no brackets, quotes or dots, and group 2 is the quoted
    // field: [shuju."WBC"] gives "shuju" and "WBC". [DATE] captures neither group.
    static const QRegularExpression expression(uR"re(\[(?:DATE|([^\[\]".]+)\."([^"\]]+)")\])re"_s);
    return expression;
}

} // namespace

QStringList unknownDatasetExpressions(const QString &text)
{
    QStringList unknown;
    auto match = fieldExpression().globalMatch(text);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        // [DATE] captures no dataset, so it is never reported, and each occurrence of an unknown
        // expression is listed again.
        if (m.hasCaptured(1) && !ReportDatasets::isKnown(m.capturedView(1)))
            unknown << m.captured();
    }
    return unknown;
}

QString expandFields(const QString &text, const ReportData &data, const ReportRow *currentItem)
{
    const QRegularExpression &expression = fieldExpression();
    QString result;
    // The end of the last match; the plain text from here up to the next match is copied
    // unchanged.
    qsizetype done = 0;
    auto match = expression.globalMatch(text);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        result += QStringView(text).mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        if (!m.hasCaptured(1)) {
            result += QLocale().toString(data.reportDate, QLocale::ShortFormat);
            continue;
        }
        // The whole expression goes with the dataset so that an error can quote it as written.
        const ReportRow *row = datasetRow(m.captured(1), data, currentItem, m.captured());
        const auto value = row->constFind(m.captured(2));
        if (value == row->cend()) {
            // An empty dataset (a case record without result items) has no fields to check.
            if (row->isEmpty())
                continue;
            throw Error(u"报表模板中的字段不存在：%1"_s.arg(m.captured()));
        }
        result += fieldText(*value);
    }
    result += QStringView(text).mid(done);
    return result;
}

} // namespace cbc
