/*
 * Names database copies after the second they were taken, reads that moment back from a name, and
 * chooses which copies thinning gives up. thinBackups sets aside copies dated after now, sorts the
 * rest newest first, and keeps a copy when it ranks within keptAnyway, is justMade, or is the
 * first seen of a day or month while fewer than 7 days or 12 months are held.
 */
#include "maintenance/backupnames.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr int kDailyCopies = 7;
constexpr int kMonthlyCopies = 12;
constexpr int kLeastCopiesKept = 7;

} // namespace

QString backupFileName(const QDateTime &taken)
{
    return u"main-%1.db"_s.arg(taken.toString(u"yyyyMMdd-HHmmss"_s));
}

std::optional<QDateTime> backupTakenAt(const QString &fileName)
{
    static const QRegularExpression pattern(u"^main-(\\d{8}-\\d{6})\\.db$"_s);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // A name that matches the pattern can still fail to parse, such as one with month 13.
    const QDateTime taken = QDateTime::fromString(match.captured(1), u"yyyyMMdd-HHmmss"_s);
    if (!taken.isValid())
        return std::nullopt;
    return taken;
}

bool holdsBackupOfDay(const QStringList &fileNames, const QDate &day)
{
    return std::any_of(fileNames.begin(), fileNames.end(), [&day](const QString &name) {
        const auto taken = backupTakenAt(name);
        return taken && taken->date() == day;
    });
}

Thinning thinBackups(const QStringList &fileNames, const QDateTime &now, const QString &justMade)
{
    Thinning result;
    std::vector<std::pair<QDateTime, QString>> copies;
    for (const QString &name : fileNames) {
        const auto taken = backupTakenAt(name);
        if (!taken)
            continue;
        // An invalid now, as backupsToThin passes, sets nothing aside.
        if (now.isValid() && *taken > now && name != justMade)
            result.future << name;
        else
            copies.emplace_back(*taken, name);
    }
    std::sort(copies.begin(), copies.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    QSet<QDate> days;
    QSet<int> months;
    // Future copies take places among the 7 kept by rank: with 2 future copies, only the 5 newest
    // others stay by rank alone.
    const int keptAnyway = kLeastCopiesKept - int(result.future.size());
    for (int k = 0; k < int(copies.size()); ++k) {
        const auto &[taken, name] = copies[size_t(k)];
        bool keep = k < keptAnyway || name == justMade;
        const QDate day = taken.date();
        if (!days.contains(day) && days.size() < kDailyCopies) {
            days.insert(day);
            keep = true;
        }
        // Year times 12 plus month gives each month its own key: March 2024 is 24291.
        const int month = day.year() * 12 + day.month();
        if (!months.contains(month) && months.size() < kMonthlyCopies) {
            months.insert(month);
            keep = true;
        }
        if (!keep)
            result.thinned << name;
    }
    return result;
}

QString futureCopiesText(const QStringList &names)
{
    return u"%1 个备份的日期晚于电脑现在的时间，已保留（请检查电脑的日期和时间）：%2"_s.arg(names.size()).arg(
        names.join(u", "_s));
}

QStringList backupsToThin(const QStringList &fileNames)
{
    return thinBackups(fileNames, QDateTime()).thinned;
}

} // namespace cbc
