/*
 * Keeps the items whose flag isCriticalFlag accepts, each written as trimmed code, trimmed value
 * and flag, joined by a full-width comma.
 */
#include "analyzer/criticalitems.h"

#include "analyzer/referenceranges.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

QString criticalItemsText(const QList<ResultItem> &items)
{
    QStringList parts;
    for (const ResultItem &item : items)
        if (isCriticalFlag(item.flag))
            parts << u"%1 %2 %3"_s.arg(item.code.trimmed(), item.value.trimmed(), item.flag);
    return parts.join(u"，"_s);
}

} // namespace cbc
