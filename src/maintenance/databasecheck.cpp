#include "maintenance/databasecheck.h"

#include "common/error.h"
#include "db/databasefiles.h"
#include "db/schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

constexpr int kListedIds = 20;

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return u"cbcdesk-check-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// Result sets whose 20 items are not there at all: an import that stopped between its stages.
QString resultSetsWithoutItems(const QSqlDatabase &db, bool &found)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT s.id FROM shuju s WHERE NOT EXISTS "
                    "(SELECT 1 FROM bl_suju b WHERE b.hao = CAST(s.id AS TEXT)) ORDER BY s.id"_s))
        throw Error(query.lastError().text());
    QStringList ids;
    int count = 0;
    while (query.next()) {
        if (++count <= kListedIds)
            ids << query.value(0).toString();
    }
    found = count > 0;
    if (!found)
        return u"结果记录：每条都有结果项目，正常"_s;
    return u"结果记录：%1 条没有结果项目（id %2%3）"_s.arg(count).arg(ids.join(u", "_s),
                                                          count > kListedIds ? u" …"_s : QString());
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

    const QString name = uniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
        try {
            if (!db.open())
                throw Error(db.lastError().text());
            Schema::refuseIfNotWhole(db, where);
            report.lines << u"表结构：正常（版本 %1）"_s.arg(Schema::version(db));
            bool found = false;
            report.lines << resultSetsWithoutItems(db, found);
            report.allWell = report.allWell && !found;
        } catch (const Error &e) {
            report.lines << u"表结构：%1"_s.arg(e.text());
            report.allWell = false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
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
    return report;
}

} // namespace cbc
