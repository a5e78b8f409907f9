#include "app/cli/passwordprompt.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "app/provisioning.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "records/useraccounts.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addInitOptions(QCommandLineParser &parser)
{
    parser.addOption({u"user"_s, u"第一个用户的登录名（密码从标准输入读取）"_s, u"NAME"_s});
}

int runInit(const QCommandLineParser &parser, QTextStream &out)
{
    const QString user = parser.value(u"user"_s).trimmed();
    if (user.isEmpty())
        throw Error(u"请用 --user NAME 指定第一个用户"_s);
    const DataFolder folder = dataFolderFrom(parser);
    const ConnectionSpec spec = connectionFrom(parser, folder);
    // A database that is set up already, a file or a server's, is left exactly as it is.
    if (databaseExists(spec))
        throw Error(u"数据库已存在：%1，未做任何更改"_s.arg(spec.describe()));
    // Ask before touching anything, so a mistyped password leaves no half-made folder behind.
    const QString password = readNewPassword(user);
    passwords::requireAcceptable(password);
    provisionDataFolder(folder, spec);
    DataStore store(spec);
    UserAccounts(store).addUser(user, password, u"管理员"_s);
    out << u"已创建数据文件夹 %1\n数据库 %2\n用户 %3\n"_s.arg(QDir::toNativeSeparators(folder.root()), spec.describe(), user);
    return 0;
}

} // namespace

Verb initVerb()
{
    return {u"init"_s, u"创建数据文件夹、数据库和第一个用户"_s, Verb::Needs::Core, addInitOptions, runInit};
}

} // namespace cbc
