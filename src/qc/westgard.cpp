/*
 * Applies the Westgard multirule to control results given in run order. evaluateWestgard walks the
 * results once through a single Evaluation. That Evaluation accumulates z-scores per level, across
 * all levels, and for the current day, so each result is judged only against the results before
 * it. A result with a non-positive SD or a non-finite value gets an empty list and never enters
 * that history. The remaining functions turn the findings into text and verdicts for the operator.
 */
#include "qc/westgard.h"

#include <QHash>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace cbc {

QString ruleName(WestgardRule rule)
{
    switch (rule) {
    case WestgardRule::Warning12s: return u"1-2s"_s;
    case WestgardRule::Reject13s: return u"1-3s"_s;
    case WestgardRule::Reject22s: return u"2-2s"_s;
    case WestgardRule::RejectR4s: return u"R-4s"_s;
    case WestgardRule::Reject41s: return u"4-1s"_s;
    case WestgardRule::Reject10x: return u"10-x"_s;
    }
    return {};
}

bool isRejection(WestgardRule rule)
{
    return rule != WestgardRule::Warning12s;
}

bool anyRejection(const QList<WestgardRule> &rules)
{
    for (WestgardRule rule : rules)
        if (isRejection(rule))
            return true;
    return false;
}

QString ruleNames(const QList<WestgardRule> &rules)
{
    QStringList names;
    for (WestgardRule rule : rules)
        names << ruleName(rule);
    // Names are joined with a full-width enumeration comma, so an empty list gives an empty
    // string.
    return names.join(u"、"_s);
}

namespace {

// +1 above the mean, -1 below, 0 on it.
int side(double z)
{
    return z > 0 ? 1 : (z < 0 ? -1 : 0);
}

// Whether the last n z-scores of the sequence all lie beyond `limit` on the same side as its last one
// (limit 0: on the same side of the mean).
bool lastInARow(const QList<double> &zs, int n, double limit)
{
    if (zs.size() < n)
        return false;
    const int s = side(zs.last());
    if (s == 0)
        return false;
    // Only the last n entries are checked. For example, with zs = {0.5, 1.2, 1.5, 1.1, 1.3}, n = 4
    // and limit = 1, the last four are positive and above 1, so the result is true. An entry of
    // exactly 1.0 would fail, because the test is <=.
    for (qsizetype i = zs.size() - n; i < zs.size(); ++i)
        if (side(zs[i]) != s || std::abs(zs[i]) <= limit)
            return false;
    return true;
}

class Evaluation
{
public:
    QList<WestgardRule> judge(const ControlResult &result)
    {
        const double z = result.zScore();
        // operator[] creates the level's list on its first result.
        QList<double> &own = m_byLevel[result.level];
        own.append(z);
        m_all.append(z);
        // The day is compared with that of the previous judged result. If days interleave, the
        // same-day list is cleared each time.
        if (m_day != result.day) {
            m_day = result.day;
            m_sameDay.clear();
        }

        QList<WestgardRule> rules;
        // A result beyond 3 SD also passes the > 2 test below, so it gets both 1-3s and 1-2s.
        if (std::abs(z) > 3)
            rules << WestgardRule::Reject13s;
        if (std::abs(z) > 2) {
            rules << WestgardRule::Warning12s;
            if (lastInARow(own, 2, 2) || sameDayBeyondTwo(result.level, side(z)))
                rules << WestgardRule::Reject22s;
            // For example, level A at +2.3 earlier today, then level B at -2.1, gives R-4s on B.
            if (sameDayBeyondTwo(result.level, -side(z)))
                rules << WestgardRule::RejectR4s;
        }
        if (lastInARow(own, 4, 1) || lastInARow(m_all, 4, 1))
            rules << WestgardRule::Reject41s;
        if (lastInARow(own, 10, 0) || lastInARow(m_all, 10, 0))
            rules << WestgardRule::Reject10x;
        // The result is appended only after the checks, so sameDayBeyondTwo never sees the current
        // result itself.
        m_sameDay.append({result.level, z});
        return rules;
    }

private:
    // Whether another level's result earlier the same day lies beyond 2 SD on side s.
    bool sameDayBeyondTwo(const QString &level, int s) const
    {
        for (const auto &[otherLevel, z] : m_sameDay)
            if (otherLevel != level && side(z) == s && std::abs(z) > 2)
                return true;
        return false;
    }

    QHash<QString, QList<double>> m_byLevel;
    QList<double> m_all;
    QDate m_day;
    QList<std::pair<QString, double>> m_sameDay;
};

} // namespace

QList<QList<WestgardRule>> evaluateWestgard(const QList<ControlResult> &results)
{
    QList<QList<WestgardRule>> findings;
    findings.reserve(results.size());
    Evaluation evaluation;
    for (const ControlResult &result : results)
        findings.append(result.sd > 0 && std::isfinite(result.value) ? evaluation.judge(result) : QList<WestgardRule>{});
    return findings;
}

} // namespace cbc
