#include "app/provisioning.h"

#include "app/station/catalogueranges.h"
#include "common/error.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "report/templatereader.h"

#include <QDir>
#include <QSaveFile>

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

bool needsProvisioning(const DataFolder &folder, const ConnectionSpec &spec)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite)
        return !QFileInfo::exists(spec.sqliteFile);
    return !QFileInfo::exists(folder.root()) || !databaseExists(spec);
}

void provisionDataFolder(const DataFolder &folder, const ConnectionSpec &spec)
{
    const bool exists = databaseExists(spec);
    if (exists && spec.kind == ConnectionSpec::Kind::Sqlite)
        throw Error(u"数据库已存在：%1，未做任何更改"_s.arg(spec.describe()));
    folder.createFolders();
    if (!exists)
        DataStore::createDatabase(spec, catalogueRanges());
    installReportTemplate(folder);
}

void installReportTemplate(const DataFolder &folder)
{
    const QString path = folder.reportTemplate();
    if (QFileInfo::exists(path))
        return; // an operator's own template stays
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(builtInTemplateXml()) < 0 || !file.commit())
        throw Error(u"无法写入报表模板 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace cbc
