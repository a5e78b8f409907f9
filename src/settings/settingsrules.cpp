/*
 * Checks rows of the settings, user and range datasets before they are posted, and guards deletion
 * of the last user. installSettingsChecks hooks each check into its dataset's before-post
 * callback. A check throws cbc::Error with the text to show, which stops the post. The problem
 * functions return that text, or an empty string when all is well, and can be used on their own.
 */
#include "settings/settingsrules.h"
#include "common/fileerrors.h"

#include "analyzer/flagging.h"
#include "common/error.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/settingsrow.h"
#include "records/users.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

namespace Settings = tables::Settings;
namespace User = tables::User;

// The backup folder stored now in the settings row of key, whatever the dataset holds unsaved.
QString storedBackupFolder(DataStore &store, const QVariant &key)
{
    // Reads the row from the database, so it returns an empty string when no row is stored for the
    // key.
    const std::optional<SettingsRow> stored = SettingsRepository(store.db()).read(key.toLongLong());
    return stored ? stored->backupFolder : QString();
}

void checkSettingsRow(DataStore &store)
{
    Dataset &settings = store.settings();
    QString problem = markerPrefixProblem(settings.text(Settings::markerPrefix));
    const QString backupFolder = settings.text(Settings::backupFolder);
    const bool isNew = settings.state() == Dataset::State::Insert;
    // The prefix is checked first, and its problem wins. The folder is probed only for a new row
    // or a changed folder, so saving other fields does not write a test file into an unchanged
    // folder.
    if (problem.isEmpty() && (isNew || backupFolder != storedBackupFolder(store, settings.value(Settings::key))))
        problem = backupFolderProblem(backupFolder);
    if (!problem.isEmpty())
        throw Error(problem);
}

void checkUserRow(DataStore &store)
{
    Dataset &users = store.users();
    const bool isNew = users.state() == Dataset::State::Insert;
    const QString name = users.text(User::name);
    const std::optional<qint64> key = isNew ? std::nullopt : std::optional(users.value(User::key).toLongLong());
    const UserRepository stored(store.db());
    // The name rules apply only to a new row or a changed name. *key is read only when the row is
    // not new, because isNew short-circuits the test.
    if (isNew || name != stored.nameOf(*key).value_or(QString())) {
        if (name.trimmed().isEmpty())
            throw Error(u"请输入姓名"_s);
        if (stored.countNamed(name, key) > 0)
            throw Error(u"姓名“%1”已有人使用，请换一个"_s.arg(name));
    }
    if (isNew && users.text(User::password).isEmpty())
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
    // Proves the folder writable by creating and writing a temporary file. QTemporaryFile removes
    // it when probe goes out of scope.
    QTemporaryFile probe(QDir(path).filePath(u".cbcdesk-write-test-XXXXXX"_s));
    if (!probe.open() || probe.write("x", 1) != 1 || !probe.flush())
        return u"第二备份文件夹“%1”无法写入：%2"_s.arg(shown, fileErrorText(probe));
    return {};
}

QString boundProblem(const QString &lower, const QString &upper)
{
    const std::optional<double> min = toNumber(lower);
    const std::optional<double> max = toNumber(upper);
    QStringList problems;
    if (!min)
        problems << u"最小值“%1”不是数字"_s.arg(lower);
    if (!max)
        problems << u"最大值“%1”不是数字"_s.arg(upper);
    // Both bounds must parse, and the maximum must exceed the minimum, so equal bounds fail.
    // Example: lower 5 and upper 5 give one problem. Lower "a" and upper 3 also give one, and the
    // comparison is skipped.
    if (min && max && *max <= *min)
        problems << u"最大值“%1”不大于最小值“%2”"_s.arg(upper, lower);
    if (problems.isEmpty())
        return {};
    return problems.join(u'，') + u"。\n这样的上下限无法判断结果，未保存。"_s;
}

namespace {

void checkRangeRow(DataStore &store)
{
    namespace Range = tables::Range;
    Dataset &ranges = store.ranges();
    const QSet<QString> &changed = ranges.changedFields();
    // An existing row is checked only when a bound changed. Editing other fields of a row with
    // older bounds still posts.
    if (ranges.state() != Dataset::State::Insert && !changed.contains(Range::lower) && !changed.contains(Range::upper))
        return;
    const QString problem = boundProblem(ranges.text(Range::lower), ranges.text(Range::upper));
    if (!problem.isEmpty())
        throw Error(problem);
}

} // namespace

void installSettingsChecks(DataStore &store)
{
    store.settings().setBeforePost([&store] { checkSettingsRow(store); });
    store.users().setBeforePost([&store] { checkUserRow(store); });
    store.ranges().setBeforePost([&store] { checkRangeRow(store); });
}

void deleteCurrentUser(DataStore &store)
{
    Dataset &users = store.users();
    // The last-user rule applies only to a stored row. A new unsaved row or an empty dataset goes
    // straight to remove().
    if (users.state() != Dataset::State::Insert && !users.isEmpty() && UserRepository(store.db()).count() <= 1)
        throw Error(u"不能删除最后一个用户，否则再没有人能登录"_s);
    users.remove();
}

} // namespace cbc
