/*
 * Marks one result set as reviewed from the command line. The options are checked before anything
 * is opened. Then the record is required, the password is read and the user signed in. Only after
 * that is the set confirmed to belong to the record before the review is stored with the store's
 * history.
 */
#include "app/cli/passwordprompt.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "records/datastore.h"
#include "records/review.h"
#include "records/useraccounts.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addReviewOptions(QCommandLineParser &parser)
{
    addRecordOption(parser);
    parser.addOption({u"set"_s, u"要审核的结果记录（shuju 的 id）"_s, u"ID"_s});
    parser.addOption({u"user"_s, u"审核者的登录名（密码从标准输入读取）"_s, u"NAME"_s});
}

// The same review as the window's 审核, signed in as the named user.
int runReview(const QCommandLineParser &parser, QTextStream &out)
{
    const QString user = parser.value(u"user"_s).trimmed();
    if (user.isEmpty())
        throw Error(u"请用 --user NAME 指定审核者"_s);
    // --set must be a whole number, and this is checked before the data folder is opened.
    const qint64 setId = keyOption(parser, u"set"_s, u"请用 --set ID 指定结果记录"_s);
    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    const QString recordNo = requireCaseRecord(store, parser);
    const QString password = readPassword(user);
    if (!UserAccounts(store).checkLogin(user, password))
        throw Error(u"密码错误！"_s);
    ReviewRepository reviews(store.db());
    const std::optional<ReviewState> before = reviews.stateOf(setId);
    // A set stored under another record gets the same refusal as a missing one.
    if (!before || before->recordNo != recordNo)
        throw Error(u"病历 %1 没有结果记录 %2"_s.arg(recordNo).arg(setId));
    const ReviewState state = reviews.review(setId, user, store.history());
    out << u"结果记录 %1 已审核：%2 %3\n"_s.arg(setId).arg(state.reviewedBy, state.reviewedAt);
    return 0;
}

} // namespace

Verb reviewVerb()
{
    return {u"review"_s, u"审核一个结果记录（密码从标准输入读取）"_s, Verb::Needs::Core, addReviewOptions, runReview};
}

} // namespace cbc
