#include "records/casesearch.h"

#include "db/dataset.h"
#include "db/namepieces.h"
#include "db/schema.h"
#include "db/tables.h"

using namespace Qt::StringLiterals;

namespace cbc {

namespace CaseRecord = tables::CaseRecord;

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
    caseRecords.setStatement(u"SELECT * FROM %1 WHERE %2 BETWEEN :startDate AND :endDate"_s.arg(
        CaseRecord::table, Schema::quote(CaseRecord::date)));
    caseRecords.setParameter(u"startDate"_s, search.from.toString(Qt::ISODate));
    caseRecords.setParameter(u"endDate"_s, search.to.toString(Qt::ISODate));

    if (search.name) {
        caseRecords.addLine(u" and  %1  LIKE :searchStr "_s.arg(CaseRecord::name));
        caseRecords.setParameter(u"searchStr"_s, u'%' + caseRecords.dialect().likeText(*search.name) + u'%');
        // The records whose names hold the pieces of the text, found through their index; the LIKE
        // above still decides, so the rows are those it alone would give.
        const QStringList pieces = namePieces::lookedFor(search.name->isNull() ? QString() : *search.name);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString parameter = u"namePiece%1"_s.arg(i);
            caseRecords.addLine(u" and  %1 "_s.arg(namePieces::holdingPiece(parameter, u"startDate"_s, u"endDate"_s)));
            caseRecords.setParameter(parameter, pieces[i]);
        }
    }
    // The remaining filters in their fixed order; each compares the whole field with the typed text,
    // bound to a parameter named as the column.
    const std::pair<const std::optional<QString> *, const QString *> exactFilters[] = {
        {&search.department, &CaseRecord::department}, {&search.testNumber, &CaseRecord::testNumber},
        {&search.caseNumber, &CaseRecord::caseNumber}, {&search.sampleType, &CaseRecord::sampleType},
        {&search.doctor, &CaseRecord::doctor},         {&search.bed, &CaseRecord::bed},
    };
    for (const auto &[filter, column] : exactFilters) {
        if (!*filter)
            continue;
        caseRecords.addLine(u" and  %1 = :%2 "_s.arg(Schema::quote(*column), *column));
        // An empty box compares with the empty text, not with NULL.
        caseRecords.setParameter(*column, filter->value().isNull() ? u""_s : filter->value());
    }
}

} // namespace cbc
