#pragma once

#include <QString>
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

} // namespace cbc
