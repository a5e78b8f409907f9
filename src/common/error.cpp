/*
 * Turns whatever exception escapes into the text shown to the operator, and runs operator commands
 * behind that single guard.
 */
#include "common/error.h"

#include "common/databasebusy.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace cbc {

Error::Error(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

QString currentErrorText()
{
    try {
        // Rethrows the exception being handled so each catch can match its type. This only works
        // when called from inside a catch block.
        throw;
    } catch (const DatabaseBusy &e) {
        return u"数据库被其他程序锁定，请稍后再试：%1"_s.arg(e.text());
    } catch (const Error &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"未知错误"_s;
    }
}

bool runGuarded(const std::function<void()> &command, const std::function<void(const QString &)> &tell)
{
    try {
        command();
        return true;
    } catch (...) {
        tell(currentErrorText());
        return false;
    }
}

} // namespace cbc
