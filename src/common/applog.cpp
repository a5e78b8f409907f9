#include "common/applog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace cbc::applog {

namespace {

QString &logDirectory()
{
    static QString dir;
    return dir;
}

// systemd sets JOURNAL_STREAM to the device and inode of the stream it reads; stderr is that stream
// only while it was not redirected (a verb's error output piped elsewhere is not the journal).
bool stderrIsJournal()
{
#ifdef Q_OS_UNIX
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    if (stream.isEmpty())
        return false;
    struct stat st {};
    if (fstat(2, &st) != 0)
        return false;
    return stream == QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
#else
    return false;
#endif
}

// The priority prefix journald reads from a line of standard error (sd-daemon.h's SD_ERR and so on).
const char *journalPrefix(Level level)
{
    switch (level) {
    case Level::Error: return "<3>";
    case Level::Warning: return "<4>";
    case Level::Info: break;
    }
    return "<6>";
}

QString levelText(Level level)
{
    switch (level) {
    case Level::Error: return u"错误"_s;
    case Level::Warning: return u"警告"_s;
    case Level::Info: break;
    }
    return u"信息"_s;
}

// One line per event: a text with line breaks would read as several.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" / "_s);
    text.replace(u'\n', u" / "_s);
    text.replace(u'\r', u" / "_s);
    return text;
}

void append(const QString &fileName, const QString &line)
{
    const QString dir = logDirectory();
    if (dir.isEmpty())
        return;
    // The log lives inside the data folder and never creates it.
    if (!QFileInfo(QFileInfo(dir).absolutePath()).isDir())
        return;
    if (!QDir().mkpath(dir))
        return;
    QFile file(dir + u'/' + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.write(line.toUtf8());
    file.write("\n");
}

const QRegularExpression &datedFilePattern()
{
    static const QRegularExpression pattern(u"^(?:cbcdesk|reception)-(\\d{8})\\.log$"_s);
    return pattern;
}

} // namespace

void open(const QString &logDir)
{
    logDirectory() = QDir::cleanPath(logDir);
    removeOldFiles(logDirectory(), QDate::currentDate());
}

void close()
{
    logDirectory().clear();
}

QString currentDir()
{
    return logDirectory();
}

void write(Level level, const QString &text)
{
    const QString line = oneLine(text);
    if (stderrIsJournal()) {
        std::fputs(journalPrefix(level), stderr);
        std::fputs(line.toUtf8().constData(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    const QDateTime now = QDateTime::currentDateTime();
    append(dailyFileName(now.date()),
           now.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" ["_s + levelText(level) + u"] "_s + line);
}

void reception(const QString &line)
{
    const QDateTime now = QDateTime::currentDateTime();
    append(receptionFileName(now.date()), now.toString(u"HH:mm:ss.zzz "_s) + oneLine(line));
}

QString dailyFileName(const QDate &day)
{
    return u"cbcdesk-"_s + day.toString(u"yyyyMMdd"_s) + u".log"_s;
}

QString receptionFileName(const QDate &day)
{
    return u"reception-"_s + day.toString(u"yyyyMMdd"_s) + u".log"_s;
}

void removeOldFiles(const QString &logDir, const QDate &today, int days)
{
    const QDate oldestKept = today.addDays(1 - days);
    const QDir dir(logDir);
    for (const QString &name : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = datedFilePattern().match(name);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), u"yyyyMMdd"_s);
        if (day.isValid() && day < oldestKept)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace cbc::applog
