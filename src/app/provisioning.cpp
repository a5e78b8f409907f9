/*
 * Decides whether a start has to create the data, and creates it: the folders, a new database
 * seeded with the catalogue ranges when none exists, and the default report template.
 */
#include "app/provisioning.h"

#include "app/station/catalogueranges.h"
#include "common/durablefile.h"
#include "common/error.h"
#include "records/datastore.h"
#include "db/schema.h"
#include "report/templatereader.h"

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
    // On a server an existing database is kept and only the folders and template are added. An
    // existing SQLite file is refused before anything is written.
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
    try {
        writeFileDurably(path, builtInTemplateXml());
    } catch (const Error &e) {
        throw Error(u"无法写入报表模板 %1"_s.arg(e.text()));
    }
}

} // namespace cbc
