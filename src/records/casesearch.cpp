#include "records/casesearch.h"

#include "db/dataset.h"

using namespace Qt::StringLiterals;

namespace cbc {

CaseSearch CaseSearch::lastDays(int days, const QDate &today)
{
    CaseSearch search;
    search.from = today.addDays(-days);
    search.to = today;
    return search;
}

void applyCaseSearch(Dataset &caseRecords, const CaseSearch &search)
{
    caseRecords.close();
    caseRecords.setStatement(u"SELECT * FROM x WHERE \"date\" BETWEEN :startDate AND :endDate"_s);
    caseRecords.setParameter(u"startDate"_s, search.from.toString(Qt::ISODate));
    caseRecords.setParameter(u"endDate"_s, search.to.toString(Qt::ISODate));

    if (search.name) {
        caseRecords.addLine(u" and  name  LIKE :searchStr "_s);
        // PostgreSQL reads a backslash in a LIKE pattern as an escape, SQLite as itself: doubled, it
        // stands for itself on the server too, and a name holding one is found on both.
        const QString typed = caseRecords.onServer() ? QString(*search.name).replace(u'\\', u"\\\\"_s) : *search.name;
        caseRecords.setParameter(u"searchStr"_s, u'%' + typed + u'%');
    }
    // The remaining filters in their fixed order; each compares the whole field with the typed text.
    const std::pair<const std::optional<QString> *, const char16_t *> exactFilters[] = {
        {&search.department, u"keshi"},     {&search.testNumber, u"PatientID"}, {&search.caseNumber, u"blh"},
        {&search.sampleType, u"yongyao"},   {&search.doctor, u"jianchayisheng"}, {&search.bed, u"chaoshenghao"},
    };
    for (const auto &[filter, column] : exactFilters) {
        if (!*filter)
            continue;
        const QString field = QString::fromUtf16(column);
        caseRecords.addLine(u" and  \"%1\" = :%1 "_s.arg(field));
        // An empty box compares with the empty text, not with NULL.
        caseRecords.setParameter(field, filter->value().isNull() ? u""_s : filter->value());
    }
}

} // namespace cbc
