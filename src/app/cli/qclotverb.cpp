/*
 * Defines the qc-lot verb, whose form is chosen by the positional arguments. import FILE reads a
 * control-lot CSV sheet and stores it after the named user signs in. list prints every control lot
 * with its targets and whether it has expired as of today. Import parses the sheet, opens the data
 * store and only then asks for the password.
 */
#include "app/cli/passwordprompt.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "qc/lotsheet.h"
#include "records/controllots.h"
#include "records/database.h"
#include "records/datastore.h"
#include "records/useraccounts.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addQcLotOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(u"import FILE | list"_s, u"导入质控品文件（CSV），或列出质控品"_s);
    parser.addOption({u"user"_s, u"导入者的登录名（管理员或审核，密码从标准输入读取）"_s, u"NAME"_s});
}

QByteArray readSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取质控品文件 %1：%2"_s.arg(path, file.errorString()));
    return file.readAll();
}

int importLots(const QCommandLineParser &parser, const QString &path, QTextStream &out)
{
    const QString user = parser.value(u"user"_s).trimmed();
    if (user.isEmpty())
        throw Error(u"请用 --user NAME 指定导入者（管理员或审核）"_s);
    // The whole sheet is checked before anything else is asked.
    const QList<ControlLot> lots = readLotSheet(readSheet(path));
    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    if (!UserAccounts(store).checkLogin(user, readPassword(user)))
        throw Error(u"密码错误！"_s);
    // importLots returns how many lots were new, and the remaining lots of the sheet count as
    // updated. A sheet of 5 lots with 2 new reports 2 added and 3 updated.
    const int added = ControlLotRepository(store.db()).importLots(lots, store.session(), store.history());
    out << u"已导入质控品 %1 个（新增 %2 个，更新 %3 个）\n"_s.arg(lots.size()).arg(added).arg(lots.size() - added);
    return 0;
}

int listLots(const QCommandLineParser &parser, QTextStream &out)
{
    const DataFolder folder = dataFolderFrom(parser);
    Database db(connectionFrom(parser, folder));
    const QList<ControlLot> lots = ControlLotRepository(db).lots();
    if (lots.isEmpty()) {
        out << u"没有质控品\n"_s;
        return 0;
    }
    const QDate today = QDate::currentDate();
    out << QStringList{u"批号"_s, u"水平"_s, u"样本号"_s, u"有效期"_s, u"状态"_s, u"靶值"_s}.join(u'\t') << u'\n';
    for (const ControlLot &lot : lots) {
        QStringList targets;
        for (const ControlTarget &target : lot.targets)
            targets << u"%1 %2±%3"_s.arg(target.code.trimmed()).arg(target.mean).arg(target.sd);
        out << QStringList{lot.lot, lot.level, lot.sampleNo, lot.expiry.toString(u"yyyy-MM-dd"_s),
                           lot.expiredOn(today) ? u"已过期"_s : u"在用"_s, targets.join(u"，"_s)}
                   .join(u'\t')
            << u'\n';
    }
    return 0;
}

int runQcLot(const QCommandLineParser &parser, QTextStream &out)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() == 2 && arguments[0] == u"import"_s)
        return importLots(parser, arguments[1], out);
    if (arguments.size() == 1 && arguments[0] == u"list"_s)
        return listLots(parser, out);
    // Any other shape of arguments, including none, ends in this usage error.
    throw Error(u"用法：cbcdesk qc-lot import FILE --user NAME，或 cbcdesk qc-lot list"_s);
}

} // namespace

Verb qcLotVerb()
{
    return {u"qc-lot"_s, u"导入质控品文件（CSV）或列出质控品"_s, Verb::Needs::Core, addQcLotOptions, runQcLot};
}

} // namespace cbc
