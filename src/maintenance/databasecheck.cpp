#include "maintenance/databasecheck.h"

#include "common/error.h"
#include "db/sqlitecontent.h"
#include "db/sqlitefile.h"
#include "maintenance/databasebackup.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr int kListedIds = 20;

// Result sets whose 20 items are not there at all: an import that stopped between its stages.
QString resultSetsWithoutItemsLine(const QString &file, bool &found)
{
    const QList<qint64> ids = resultSetsWithoutItems(file);
    found = !ids.isEmpty();
    if (!found)
        return u"结果记录：每条都有结果项目，正常"_s;
    QStringList listed;
    for (const qint64 id : ids.mid(0, kListedIds))
        listed << QString::number(id);
    return u"结果记录：%1 条没有结果项目（id %2%3）"_s.arg(ids.size()).arg(listed.join(u", "_s),
                                                          ids.size() > kListedIds ? u" …"_s : QString());
}

void checkDatabase(const QString &file, CheckReport &report)
{
    const QString where = QDir::toNativeSeparators(file);
    if (!QFileInfo::exists(file)) {
        report.lines << u"数据库：文件不存在：%1"_s.arg(where);
        report.allWell = false;
        return;
    }
    QStringList problems;
    try {
        problems = integrityProblems(file);
    } catch (const Error &e) {
        report.lines << u"完整性检查：无法读取：%1"_s.arg(e.text());
        report.allWell = false;
        return;
    }
    if (problems.isEmpty()) {
        report.lines << u"完整性检查：正常"_s;
    } else {
        report.lines << u"完整性检查：数据库已损坏：%1"_s.arg(problems.join(u"；"_s));
        report.allWell = false;
    }

    try {
        report.lines << u"表结构：正常（版本 %1）"_s.arg(verifiedSchemaVersion(file));
        // A trigger or a view the program never made may delete or rewrite what an import stores.
        const QStringList foreign = foreignSchemaObjects(file);
        if (!foreign.isEmpty()) {
            report.lines << u"表结构：有本程序没有建立的对象（可能删除或改写数据）：%1"_s.arg(foreign.join(u", "_s));
            report.allWell = false;
        }
        bool found = false;
        report.lines << resultSetsWithoutItemsLine(file, found);
        report.allWell = report.allWell && !found;
    } catch (const Error &e) {
        report.lines << u"表结构：%1"_s.arg(e.text());
        report.allWell = false;
    }
}

void checkBackupFolder(const QString &backupDir, CheckReport &report)
{
    const QStringList left = leftoverPartFilesOfStoppedBackups(backupDir);
    if (left.isEmpty())
        return;
    report.lines << u"备份：backup 中有 %1 个中断的备份留下的文件（下次备份时自动删除）：%2"_s.arg(left.size()).arg(
        left.mid(0, kListedIds).join(u", "_s));
    report.allWell = false;
}

void checkCaptures(const QString &capturesDir, CheckReport &report)
{
    // pending-<id>.bin: an import that was under way when the process died; the next start of the
    // window, replay or receive puts it right.
    const QStringList pending = QDir(capturesDir).entryList({u"pending-*.bin"_s}, QDir::Files, QDir::Name);
    QStringList left = QDir(capturesDir).entryList(QDir::Files, QDir::Name);
    for (const QString &name : pending)
        left.removeAll(name);
    // A running import's lock file and a capture being written are no leftovers (hidden only on Unix).
    left.removeIf([](const QString &name) { return name.startsWith(u'.'); });
    if (!pending.isEmpty()) {
        report.lines << u"未完成的导入：captures 中有 %1 个文件是程序在导入中意外结束时留下的（下次启动窗口、replay 或 receive 时自动处理）：%2"_s
                            .arg(pending.size())
                            .arg(pending.mid(0, kListedIds).join(u", "_s));
        report.allWell = false;
    }
    if (left.isEmpty()) {
        if (pending.isEmpty())
            report.lines << u"原始数据：captures 中没有未导入的数据，正常"_s;
        return;
    }
    report.lines << u"原始数据：captures 中有 %1 个未导入的文件（可用 cbcdesk replay 导入）：%2"_s.arg(left.size()).arg(
        left.mid(0, kListedIds).join(u", "_s));
    report.allWell = false;
}

} // namespace

CheckReport checkDataFolder(const DataFolder &folder)
{
    CheckReport report;
    checkDatabase(folder.databaseFile(), report);
    checkCaptures(folder.capturesDir(), report);
    checkBackupFolder(folder.backupDir(), report);
    return report;
}

} // namespace cbc
