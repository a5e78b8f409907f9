#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace cbc {

// An error whose text is meant for the operator: handlers show it as it stands.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The text to show the operator for the exception being handled: the error's own text; for a database
// another program holds locked, also that trying again later may succeed.
QString currentErrorText();

// The one guard of the operator's commands (window handlers, record views, report preview): runs the
// command; an exception that escapes it is handed to `tell` as currentErrorText(), and false returned.
bool runGuarded(const std::function<void()> &command, const std::function<void(const QString &)> &tell);

} // namespace cbc
