#include "link/portaccess.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc {

#ifdef Q_OS_UNIX

namespace {

// The group whose members may use the device; on Debian serial devices belong to dialout.
QString groupGrantingAccess(const struct stat &device)
{
    const bool groupMayUse = (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (const group *owner = groupMayUse ? ::getgrgid(device.st_gid) : nullptr)
        return QString::fromLocal8Bit(owner->gr_name);
    return u"dialout"_s;
}

QString currentUserName()
{
    if (const passwd *user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? u"<用户名>"_s : fromEnvironment;
}

} // namespace

QString portAccessAdvice(const QString &portName)
{
    // Qt takes a bare name such as ttyUSB0 to mean the device under /dev.
    const QString path = portName.startsWith(u'/') ? portName : u"/dev/"_s + portName;
    const QByteArray nativePath = path.toLocal8Bit();
    // Asks the question the kernel asked at open, without opening the device again.
    if (::access(nativePath.constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    struct stat device {};
    if (::stat(nativePath.constData(), &device) != 0)
        return {};
    const QString user = currentUserName();
    const QString group = groupGrantingAccess(device);
    return u"当前用户 %1 没有打开串口 %2 的权限。\n"
           u"请管理员执行下面的命令，把该用户加入 %3 组：\n"
           u"    sudo adduser %1 %3\n"
           u"然后注销并重新登录（新的组权限在重新登录后才生效），再开始接收。"_s.arg(user, path, group);
}

#else

QString portAccessAdvice(const QString &)
{
    return {};
}

#endif

} // namespace cbc
