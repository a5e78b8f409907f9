/*
 * Maps the data root to the fixed paths below it. Every path is the cleaned root joined with a
 * fixed relative part, so only createFolders touches the disk.
 */
#include "common/datafolder.h"

#include "common/error.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace cbc {

DataFolder::DataFolder(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

QString DataFolder::defaultRoot()
{
#ifdef Q_OS_WIN
    return u"D:/tavrin_medical"_s;
#else
    return QDir::homePath() + u"/tavrin_medical"_s;
#endif
}

QString DataFolder::databaseFile() const { return m_root + u"/shuju/main.db"_s; }
QString DataFolder::reportTemplate() const { return m_root + u"/shuju/report.xml"_s; }
QString DataFolder::chartPicture(int n) const { return m_root + u"/data/p%1.bmp"_s.arg(n); }
QString DataFolder::histogramText(const QString &name) const { return m_root + u"/temp/"_s + name; }
QString DataFolder::capturesDir() const { return m_root + u"/captures"_s; }
QString DataFolder::backupDir() const { return m_root + u"/backup"_s; }
QString DataFolder::backupFailureNote() const { return m_root + u"/backup-failed.txt"_s; }
QString DataFolder::logDir() const { return m_root + u"/log"_s; }

void DataFolder::createFolders() const
{
    // backup/ and log/ are not made here.
    for (const QString &sub : {u"shuju"_s, u"data"_s, u"temp"_s, u"captures"_s}) {
        const QString path = m_root + u'/' + sub;
        // mkpath also makes missing parents and succeeds when the folder already exists. The first
        // failure throws, and any folders made before it are kept.
        if (!QDir().mkpath(path))
            throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace cbc
