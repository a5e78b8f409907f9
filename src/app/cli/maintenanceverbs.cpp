// The verbs a technician runs to keep the data safe: backup, check and restore.

#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/applog.h"
#include "common/error.h"
#include "maintenance/databasebackup.h"
#include "maintenance/databasecheck.h"
#include "maintenance/databaserestore.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// One shell word: letters, digits and a few safe marks stand as they are, anything else is quoted.
QString shellWord(const QString &word)
{
    // Words made only of these marks need no quoting. An empty word fails the + and so comes out
    // quoted as ''.
    static const QRegularExpression plain(u"^[A-Za-z0-9_./:=@%+-]+$"_s);
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Inside single quotes only the quote itself is special, so each quote closes the quoting,
    // adds an escaped quote and reopens: it's becomes 'it'\''s'.
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

QString pgDumpCommand(const ConnectionSpec &spec, const QDate &day)
{
    // Host and port are always given; the username only when the connection names one.
    QStringList words{u"pg_dump"_s, u"--host=%1"_s.arg(spec.host), u"--port=%1"_s.arg(spec.port)};
    if (!spec.user.isEmpty())
        words << u"--username=%1"_s.arg(spec.user);
    // The dump file is named after the database and the day, as NAME-YYYYMMDD.dump.
    words << u"--format=custom"_s << u"--file=%1-%2.dump"_s.arg(spec.databaseName, day.toString(u"yyyyMMdd"_s))
          << spec.databaseName;
    for (QString &word : words)
        word = shellWord(word);
    return words.join(u' ');
}

void addBackupOptions(QCommandLineParser &parser)
{
    parser.addOption({u"to"_s, u"备份文件夹（默认为数据文件夹中的 backup）"_s, u"DIR"_s});
}

int runBackup(const QCommandLineParser &parser, QTextStream &out)
{
    const DataFolder folder = dataFolderFrom(parser);
    const ConnectionSpec spec = connectionFrom(parser, folder);
    // A server database is not copied. The verb prints a pg_dump command line instead and returns
    // 1, so a script can tell that no backup was made.
    if (spec.kind == ConnectionSpec::Kind::Postgres) {
        // The server's own tools keep the copies of a server database; no second way is invented here.
        out << u"数据库在 PostgreSQL 服务器上（%1），备份由服务器自己的工具完成，本命令没有备份。\n"
               "请在服务器上（或能连到服务器的电脑上）运行：\n  %2\n"_s.arg(spec.describe(),
                                                                     pgDumpCommand(spec, QDate::currentDate()));
        return 1;
    }
    // --to overrides the backup folder, and the same folder is listed afterwards to count the kept
    // copies.
    const QString target = parser.isSet(u"to"_s) ? parser.value(u"to"_s) : folder.backupDir();
    const BackupPlan plan = planBackup(folder.databaseFile(), target, QDateTime::currentDateTime());
    const Thinning thinning = takeBackup(plan);
    out << u"已备份到 %1\n"_s.arg(QDir::toNativeSeparators(plan.finalFile));
    applog::info(u"已备份到 %1"_s.arg(QDir::toNativeSeparators(plan.finalFile)));
    // This is printed only when takeBackup reports entries in thinning.future.
    if (!thinning.future.isEmpty())
        out << futureCopiesText(thinning.future) << u'\n';
    const QStringList kept = backupsIn(target);
    out << u"%1 中保留 %2 个备份（最近 7 天每天一个，最近 12 个月每月一个）\n"_s.arg(QDir::toNativeSeparators(target)).arg(kept.size());
    return 0;
}

int runCheck(const QCommandLineParser &parser, QTextStream &out)
{
    const DataFolder folder = dataFolderFrom(parser);
    // check works only on the local database file, so a --database option is refused rather than
    // ignored.
    if (parser.isSet(u"database"_s))
        throw Error(u"cbcdesk check 检查本机的数据库文件；PostgreSQL 服务器请用服务器自己的工具检查"_s);
    out << u"检查 %1\n"_s.arg(QDir::toNativeSeparators(folder.databaseFile()));
    const CheckReport report = checkDataFolder(folder);
    for (const QString &line : report.lines)
        out << u"  "_s << line << u'\n';
    out << (report.allWell ? u"一切正常\n"_s : u"发现问题，见上\n"_s);
    // Exit status 1 whenever the report is not all well, so a scheduled check can react to it.
    return report.allWell ? 0 : 1;
}

void addRestoreOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(u"FILE"_s, u"要恢复的备份文件（例如 backup 文件夹中的 main-YYYYMMDD-HHMMSS.db）"_s, u"FILE"_s);
}

int runRestore(const QCommandLineParser &parser, QTextStream &out)
{
    const QStringList files = parser.positionalArguments();
    // Exactly one backup file is required. None or several is an error before anything is touched.
    if (files.size() != 1)
        throw Error(u"请指定一个要恢复的备份文件：cbcdesk restore [--data-dir D] FILE"_s);
    if (parser.isSet(u"database"_s))
        throw Error(u"cbcdesk restore 只恢复本机的数据库文件；PostgreSQL 服务器请用 pg_restore"_s);
    const DataFolder folder = dataFolderFrom(parser);
    const QString kept = restoreDatabase(folder, files.first(), QDateTime::currentDateTime());
    out << u"已从 %1 恢复数据库 %2\n"_s.arg(QDir::toNativeSeparators(files.first()), QDir::toNativeSeparators(folder.databaseFile()));
    // An empty name from restoreDatabase prints no second line.
    if (!kept.isEmpty())
        out << u"原来的数据库保存为 %1\n"_s.arg(QDir::toNativeSeparators(kept));
    return 0;
}

} // namespace

Verb backupVerb()
{
    return {u"backup"_s, u"备份数据库（一致的副本，检查后保存为 main-YYYYMMDD-HHMMSS.db）"_s, Verb::Needs::Core, addBackupOptions,
            runBackup};
}

Verb checkVerb()
{
    // check adds no options of its own, hence nullptr for the option adder.
    return {u"check"_s, u"检查数据库：完整性、表结构、没有结果项目的结果记录、未导入的原始数据"_s, Verb::Needs::Core, nullptr,
            runCheck};
}

Verb restoreVerb()
{
    return {u"restore"_s, u"用备份文件恢复数据库（原来的数据库改名保留）"_s, Verb::Needs::Core, addRestoreOptions, runRestore};
}

} // namespace cbc
