/*
 * Validates a reference-range table: each row alone, then each row against every earlier row with
 * the same code and sex. rangeRowProblem checks the fields in a fixed order and returns the first
 * message, so later checks rely on earlier ones having passed. rangeTableProblem stops at the
 * first wrong row. Ages become day spans from spanStart to spanEnd, an empty age_from meaning 0
 * and an empty age_to no upper end; two spans of one group may nest but may not cross or repeat.
 */
#include "analyzer/rangetablecheck.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"
#include "analyzer/patientage.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

bool inCatalogue(const QString &code)
{
    return std::any_of(catalogue().cbegin(), catalogue().cend(), [&](const CatalogueEntry &entry) {
        // Case and surrounding blanks are ignored on both sides of the comparison.
        return entry.code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

QString ageLimitProblem(const QString &text, const QString &label)
{
    // An empty limit means no limit and is accepted.
    if (text.trimmed().isEmpty() || isAgeLimit(text))
        return QString();
    return u"%1“%2”不是数字加 d、m 或 y"_s.arg(label, text);
}

QString boundProblem(const QString &text, const QString &label, bool required)
{
    if (text.trimmed().isEmpty())
        return required ? u"缺少%1"_s.arg(label) : QString();
    return toNumber(text) ? QString() : u"%1“%2”不是数字"_s.arg(label, text);
}

double spanStart(const ReferenceRange &range)
{
    // rangeRowProblem has already refused unreadable age texts, so only an empty text reaches the
    // default here.
    return ageLimitInDays(range.ageFrom).value_or(0);
}

double spanEnd(const ReferenceRange &range)
{
    return ageLimitInDays(range.ageTo).value_or(std::numeric_limits<double>::infinity());
}

bool sameGroup(const ReferenceRange &a, const ReferenceRange &b)
{
    // Sex is compared exactly after trimming. An empty sex forms its own group, so it is never
    // checked against a 男 or 女 row.
    return a.code.trimmed().compare(b.code.trimmed(), Qt::CaseInsensitive) == 0 && a.sex.trimmed() == b.sex.trimmed();
}

bool contains(const ReferenceRange &outer, const ReferenceRange &inner)
{
    // Both ends are inclusive, so spans that share an end can still contain each other.
    return spanStart(outer) <= spanStart(inner) && spanEnd(inner) <= spanEnd(outer);
}

// Spans that share ages with neither holding the other, or the same span twice: no row would be the
// most specific for those ages. A span inside another is fine, the narrower one wins.
bool crosses(const ReferenceRange &a, const ReferenceRange &b)
{
    // Overlap uses strict comparisons, so a span ending at 28d and one starting at 28d do not
    // overlap. Spans 0–18y and 1y–18y overlap but nest. Spans 0–6m and 1m–1y cross.
    const bool overlap = spanStart(a) < spanEnd(b) && spanStart(b) < spanEnd(a);
    // Identical spans contain each other both ways, so they are caught here rather than by the
    // containment test.
    const bool same = spanStart(a) == spanStart(b) && spanEnd(a) == spanEnd(b);
    return overlap && (same || (!contains(a, b) && !contains(b, a)));
}

} // namespace

QString rangeRowProblem(const ReferenceRange &range)
{
    if (!inCatalogue(range.code))
        return u"项目代码“%1”不在 20 个项目之中"_s.arg(range.code);
    const QString sex = range.sex.trimmed();
    if (!sex.isEmpty() && sex != u"男"_s && sex != u"女"_s)
        return u"性别“%1”只能是 男、女 或空"_s.arg(range.sex);
    for (const QString &problem : {ageLimitProblem(range.ageFrom, u"起始年龄"_s), ageLimitProblem(range.ageTo, u"截止年龄"_s),
                                   boundProblem(range.low, u"下限"_s, true), boundProblem(range.high, u"上限"_s, true),
                                   boundProblem(range.criticalLow, u"危急下限"_s, false),
                                   boundProblem(range.criticalHigh, u"危急上限"_s, false)})
        if (!problem.isEmpty())
            return problem;
    // An empty start is 0 days and an empty end is infinite. So "18y" to "18y" is refused, and so
    // is "0d" to "0d".
    if (spanStart(range) >= spanEnd(range))
        return u"起始年龄 %1 不小于截止年龄 %2"_s.arg(range.ageFrom, range.ageTo);
    // low and high passed boundProblem as required, so both convert here.
    const double low = *toNumber(range.low);
    const double high = *toNumber(range.high);
    if (!(low < high))
        return u"下限 %1 不小于上限 %2"_s.arg(range.low, range.high);
    // Critical bounds must lie strictly outside the normal pair: a critical low of 4 with a low of
    // 4 is refused.
    if (const std::optional<double> criticalLow = toNumber(range.criticalLow); criticalLow && !(*criticalLow < low))
        return u"危急下限 %1 不低于下限 %2"_s.arg(range.criticalLow, range.low);
    if (const std::optional<double> criticalHigh = toNumber(range.criticalHigh); criticalHigh && !(*criticalHigh > high))
        return u"危急上限 %1 不高于上限 %2"_s.arg(range.criticalHigh, range.high);
    return QString();
}

std::optional<RangeTableProblem> rangeTableProblem(const QList<ReferenceRange> &ranges)
{
    for (qsizetype row = 0; row < ranges.size(); ++row) {
        const ReferenceRange &range = ranges[row];
        if (const QString problem = rangeRowProblem(range); !problem.isEmpty())
            return RangeTableProblem{row, problem};
        // The row reported is the later one of the pair, and the message names the earlier one.
        for (qsizetype earlier = 0; earlier < row; ++earlier) {
            const ReferenceRange &other = ranges[earlier];
            if (sameGroup(range, other) && crosses(range, other))
                return RangeTableProblem{row, u"年龄段与前面 %1 %2 %3～%4 的一行交叉（年龄段可以包含另一段，不能部分重叠或相同）"_s.arg(
                                                  other.code.trimmed(),
                                                  other.sex.trimmed().isEmpty() ? u"不限性别"_s : other.sex.trimmed(),
                                                  other.ageFrom.trimmed().isEmpty() ? u"0"_s : other.ageFrom.trimmed(),
                                                  other.ageTo.trimmed().isEmpty() ? u"不限"_s : other.ageTo.trimmed())};
        }
    }
    return std::nullopt;
}

} // namespace cbc
