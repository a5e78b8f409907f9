/*
 * Keeps workstation files private to the owning account. One call sets the process umask for
 * everything created afterwards; the other strips group and other rights from a folder that
 * already exists.
 */
#include "common/privatefiles.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

void keepWrittenFilesPrivate()
{
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}

QString narrowFolderToOwner(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(folder);
    if (!info.isDir())
        return {};
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFile::permissions(folder);
    // When the folder is already owner-only, nothing changes and no message is returned.
    if (!(now & others))
        return {};
    if (!QFile::setPermissions(folder, now & ~others))
        throw Error(u"无法收紧数据文件夹 %1 的权限"_s.arg(QDir::toNativeSeparators(folder)));
    return u"数据文件夹 %1 原来其他账户也能访问，已改为只有本账户可以访问"_s.arg(QDir::toNativeSeparators(folder));
#else
    Q_UNUSED(folder);
    return {};
#endif
}

} // namespace cbc
