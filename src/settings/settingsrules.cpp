#include "settings/settingsrules.h"

#include "analyzer/flagging.h"
#include "common/error.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "db/sqlexec.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

const QString kUserName = u"姓名"_s;
const QString kPassword = u"密码"_s;
const QString kBackupFolder = u"backupdir"_s;

int countUsers(DataStore &store, const QString &where = {}, const SqlBindings &bindings = {})
{
    QSqlQuery query = execSql(store.database(), u"SELECT COUNT(*) FROM mima"_s + where, bindings);
    return query.next() ? query.value(0).toInt() : 0;
}

QString storedUserName(DataStore &store, const QVariant &id)
{
    QSqlQuery query = execSql(store.database(), u"SELECT %1 FROM mima WHERE %2 = :id"_s.arg(Schema::quote(kUserName), Schema::quote(u"ID"_s)),
                              {{u":id"_s, id}});
    return query.next() ? query.value(0).toString() : QString();
}

QString storedBackupFolder(DataStore &store, const QVariant &id)
{
    QSqlQuery query = execSql(store.database(), u"SELECT %1 FROM reportname WHERE %2 = :id"_s.arg(Schema::quote(kBackupFolder), Schema::quote(u"ID"_s)),
                              {{u":id"_s, id}});
    return query.next() ? query.value(0).toString() : QString();
}

void checkSettingsRow(DataStore &store)
{
    Dataset &settings = store.settings();
    QString problem = markerPrefixProblem(settings.text(u"markerprefix"_s));
    const QString backupFolder = settings.text(kBackupFolder);
    const bool isNew = settings.state() == Dataset::State::Insert;
    if (problem.isEmpty() && (isNew || backupFolder != storedBackupFolder(store, settings.value(u"ID"_s))))
        problem = backupFolderProblem(backupFolder);
    if (!problem.isEmpty())
        throw Error(problem);
}

void checkUserRow(DataStore &store)
{
    Dataset &users = store.users();
    const bool isNew = users.state() == Dataset::State::Insert;
    const QString name = users.text(kUserName);
    const QVariant id = isNew ? QVariant() : users.value(u"ID"_s);
    if (isNew || name != storedUserName(store, id)) {
        if (name.trimmed().isEmpty())
            throw Error(u"请输入姓名"_s);
        const int holders = isNew ? countUsers(store, u" WHERE %1 = :name"_s.arg(Schema::quote(kUserName)), {{u":name"_s, name}})
                                  : countUsers(store, u" WHERE %1 = :name AND %2 <> :id"_s.arg(Schema::quote(kUserName), Schema::quote(u"ID"_s)),
                                               {{u":name"_s, name}, {u":id"_s, id}});
        if (holders > 0)
            throw Error(u"姓名“%1”已有人使用，请换一个"_s.arg(name));
    }
    if (isNew && users.text(kPassword).isEmpty())
        throw Error(u"请为新用户输入密码"_s);
}

} // namespace

QString markerPrefixProblem(const QString &prefix)
{
    if (prefix.size() == kMarkerPrefixLength)
        return {};
    return u"仪器标记前缀必须正好是 %1 个字符，现在是 %2 个"_s.arg(kMarkerPrefixLength).arg(prefix.size());
}

QString backupFolderProblem(const QString &folder)
{
    const QString path = folder.trimmed();
    if (path.isEmpty())
        return {};
    const QString shown = QDir::toNativeSeparators(path);
    if (QDir::isRelativePath(path))
        return u"第二备份文件夹“%1”不是完整路径，请用“浏览…”选择文件夹"_s.arg(shown);
    const QFileInfo info(path);
    if (!info.exists())
        return u"第二备份文件夹“%1”不存在（U盘或网络盘是否已连接？）"_s.arg(shown);
    if (!info.isDir())
        return u"“%1”不是文件夹"_s.arg(shown);
    QTemporaryFile probe(QDir(path).filePath(u".cbcdesk-write-test-XXXXXX"_s));
    if (!probe.open() || probe.write("x", 1) != 1 || !probe.flush())
        return u"第二备份文件夹“%1”无法写入：%2"_s.arg(shown, probe.errorString());
    return {};
}

QString nonNumericBoundWarning(const QString &lower, const QString &upper)
{
    QStringList problems;
    if (!toNumber(lower))
        problems << u"最小值“%1”不是数字"_s.arg(lower);
    if (!toNumber(upper))
        problems << u"最大值“%1”不是数字"_s.arg(upper);
    if (problems.isEmpty())
        return {};
    return problems.join(u'，') + u"。\n仍按输入保存，但这一项的结果将不再标记↑↓。"_s;
}

void installSettingsChecks(DataStore &store)
{
    store.settings().setBeforePost([&store] { checkSettingsRow(store); });
    store.users().setBeforePost([&store] { checkUserRow(store); });
}

void deleteCurrentUser(DataStore &store)
{
    Dataset &users = store.users();
    if (users.state() != Dataset::State::Insert && !users.isEmpty() && countUsers(store) <= 1)
        throw Error(u"不能删除最后一个用户，否则再没有人能登录"_s);
    users.remove();
}

} // namespace cbc
