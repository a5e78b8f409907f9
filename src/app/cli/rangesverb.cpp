/*
 * Defines the ranges verb for reference ranges. export writes every stored range to a CSV file
 * through writeFileDurably. import reads a CSV file and replaces all stored ranges after the named
 * user signs in. Import reads the file under a size cap and parses it fully before opening the
 * data store for the login. replaceAll is given the store's session and history.
 */
#include "app/cli/passwordprompt.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "analyzer/rangecsv.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "db/tables.h"
#include "records/datastore.h"
#include "records/patientranges.h"
#include "records/useraccounts.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// A ranges file is a few hundred lines; anything far larger is not one.
constexpr qint64 kLargestRangesFile = 1024 * 1024;

void addRangesOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(u"ACTION"_s, u"export：把参考范围写入 CSV 文件；import：用 CSV 文件替换参考范围"_s,
                                 u"export|import"_s);
    parser.addPositionalArgument(u"FILE"_s, u"CSV 文件（UTF-8）"_s, u"FILE"_s);
    parser.addOption({u"user"_s, u"导入时：管理员的登录名（密码从标准输入读取）"_s, u"NAME"_s});
}

QByteArray readRangesFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法打开文件 %1"_s.arg(QDir::toNativeSeparators(path)));
    // The size is taken from the open file, and a file over 1 MiB is refused without being read.
    if (file.size() > kLargestRangesFile)
        throw Error(u"文件 %1 太大，不是参考范围文件"_s.arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.read(kLargestRangesFile + 1);
    // read returns whatever it could get, so only the error state tells a failed read from a short
    // file.
    if (file.error() != QFileDevice::NoError)
        throw Error(u"无法读取文件 %1"_s.arg(QDir::toNativeSeparators(path)));
    return bytes;
}

int runRanges(const QCommandLineParser &parser, QTextStream &out)
{
    const QStringList arguments = parser.positionalArguments();
    // Exactly two positional arguments are required, the first being export or import; anything
    // else gives the usage line.
    if (arguments.size() != 2 || (arguments[0] != u"export"_s && arguments[0] != u"import"_s))
        throw Error(u"用法：cbcdesk ranges export FILE 或 cbcdesk ranges import --user NAME FILE"_s);
    const QString path = arguments[1];
    const DataFolder folder = dataFolderFrom(parser);
    // Export needs no login and asks for no user.
    if (arguments[0] == u"export"_s) {
        Database db(connectionFrom(parser, folder));
        const QList<ReferenceRange> ranges = PatientRangeRepository(db).all();
        writeFileDurably(path, rangesToCsv(ranges));
        out << u"已导出 %1 条参考范围到 %2\n"_s.arg(ranges.size()).arg(QDir::toNativeSeparators(path));
        return 0;
    }

    const QString user = parser.value(u"user"_s).trimmed();
    if (user.isEmpty())
        throw Error(u"请用 --user NAME 指定管理员"_s);
    // The file is read and checked before anyone signs in: a bad file is refused with its line.
    const QList<ReferenceRange> ranges = rangesFromCsv(readRangesFile(path));
    DataStore store(connectionFrom(parser, folder));
    if (!UserAccounts(store).checkLogin(user, readPassword(user)))
        throw Error(u"密码错误！"_s);
    PatientRangeRepository(store.db()).replaceAll(ranges, store.session(), store.history());
    out << u"已导入 %1 条参考范围，原有的参考范围已替换\n"_s.arg(ranges.size());
    return 0;
}

} // namespace

Verb rangesVerb()
{
    return {u"ranges"_s, u"按性别和年龄的参考范围：导出为 CSV，或从 CSV 导入（替换全部）"_s, Verb::Needs::Core, addRangesOptions,
            runRanges};
}

} // namespace cbc
