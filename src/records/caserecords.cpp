#include "records/caserecords.h"

#include "db/schema.h"
#include "db/sqlexec.h"
#include "db/tables.h"
#include "records/database.h"

using namespace Qt::StringLiterals;

namespace cbc {

CaseRecordRepository::CaseRecordRepository(Database &db)
    : m_db(db)
{
}

bool CaseRecordRepository::exists(qint64 no) const
{
    namespace CaseRecord = tables::CaseRecord;
    QSqlQuery query = execSql(m_db.handle(), u"SELECT %1 FROM %2 WHERE %1 = :no"_s.arg(Schema::quote(CaseRecord::key),
                                                                                      Schema::quote(CaseRecord::table)),
                              {{u":no"_s, no}});
    return nextRow(query);
}

} // namespace cbc
