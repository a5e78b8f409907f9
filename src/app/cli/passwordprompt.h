#pragma once

#include <QString>

namespace cbc {

// The password for a new user: asked twice without echo on a terminal, one line otherwise.
// Throws cbc::Error when it is empty, the two entries differ, or the input ends.
QString readNewPassword(const QString &userName);

// The password of an existing user: asked once without echo on a terminal, one line otherwise.
// Throws cbc::Error when the input ends.
QString readPassword(const QString &userName);

} // namespace cbc
