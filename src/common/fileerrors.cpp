/*
 * Puts failure reasons into Chinese. kReasons maps common errno values to texts. reasonsByText
 * indexes the same texts by the C library's own strerror wording, plus a few Qt messages, so a
 * reason that exists only as English text can still be translated. Numbers and texts not in either
 * table pass through unchanged.
 */
#include "common/fileerrors.h"

#include <QFileDevice>
#include <QHash>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

struct Reason
{
    int error;
    const char16_t *text;
};

// EDQUOT is included only where the platform defines it.
constexpr Reason kReasons[] = {
    {ENOENT, u"文件或文件夹不存在"},
    {EACCES, u"没有访问权限"},
    {EPERM, u"不允许此操作"},
    {EISDIR, u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一项不是文件夹"},
    {ENOSPC, u"磁盘空间不足"},
    {EROFS, u"文件系统是只读的"},
    {EEXIST, u"文件已存在"},
    {EMFILE, u"打开的文件过多"},
    {ENFILE, u"系统打开的文件过多"},
    {EIO, u"读写设备出错"},
    {ENAMETOOLONG, u"文件名过长"},
    {EBUSY, u"设备或文件正被占用"},
    {EXDEV, u"不能跨磁盘移动文件"},
    {EFBIG, u"文件过大"},
#ifdef EDQUOT
    {EDQUOT, u"超出磁盘配额"},
#endif
};

// The texts Qt gives of its own, without a system error behind them.
constexpr std::pair<const char16_t *, const char16_t *> kQtReasons[] = {
    {u"No file name specified", u"没有指定文件名"},
    {u"file to open is a directory", u"这是一个文件夹，不是文件"},
    {u"Unknown error", u"未知错误"},
    {u"Device not writable", u"无法写入该文件"},
    {u"Device is not set", u"没有指定文件"},
    {u"Unsupported image format", u"不支持的图片格式"},
};

const QHash<QString, QString> &reasonsByText()
{
    // The table is built once, on the first call, from strerror as the process locale renders it
    // at that moment.
    static const QHash<QString, QString> reasons = [] {
        QHash<QString, QString> byText;
        for (const Reason &reason : kReasons)
            byText.insert(QString::fromLocal8Bit(std::strerror(reason.error)), QString::fromUtf16(reason.text));
        for (const auto &[english, chinese] : kQtReasons)
            byText.insert(QString::fromUtf16(english), QString::fromUtf16(chinese));
        return byText;
    }();
    return reasons;
}

} // namespace

QString systemErrorText(int error)
{
    for (const Reason &reason : kReasons) {
        if (reason.error == error)
            return QString::fromUtf16(reason.text);
    }
    // A number outside the table gets the C library's own text.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileReasonText(const QString &reason)
{
    // The reason is trimmed before the lookup; text with no match is returned exactly as given,
    // untrimmed.
    return reasonsByText().value(reason.trimmed(), reason);
}

QString fileErrorText(const QFileDevice &file)
{
    return fileReasonText(file.errorString());
}

} // namespace cbc
