#include "common/error.h"

namespace cbc {

Error::Error(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

} // namespace cbc
