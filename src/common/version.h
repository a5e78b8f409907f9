#pragma once

#include <QString>

namespace cbc {

// The package's version (debian/changelog, read by CMake): what --version, the title bar, the about
// box and the login window show.
inline QString applicationVersion()
{
    return QString::fromLatin1(CBCDESK_VERSION);
}

} // namespace cbc
