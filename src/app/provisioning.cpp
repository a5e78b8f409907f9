#include "provisioning.h"

#include "common/error.h"
#include "records/datastore.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

bool needsProvisioning(const ConnectionSpec &spec)
{
    return spec.kind == ConnectionSpec::Kind::Sqlite && !QFileInfo::exists(spec.sqliteFile);
}

void provisionDataFolder(const DataFolder &folder, const ConnectionSpec &spec)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite && QFileInfo::exists(spec.sqliteFile))
        throw Error(u"数据库已存在：%1，未做任何更改"_s.arg(spec.describe()));
    folder.createFolders();
    DataStore::createDatabase(spec);
}

} // namespace cbc
