#include "records/datastore.h"

#include "common/error.h"
#include "records/schema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

QString newConnectionName()
{
    static QAtomicInt counter;
    return u"cbcdesk-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

namespace {

// A workstation's shared hold on the SQLite file; a server needs none.
std::unique_ptr<DatabaseUseLock> acquireUseLock(const ConnectionSpec &spec)
{
    if (spec.kind != ConnectionSpec::Kind::Sqlite || !QFileInfo::exists(spec.sqliteFile))
        return nullptr; // a missing file is reported by the connection
    auto lock = DatabaseUseLock::tryAcquire(spec.sqliteFile, DatabaseUseLock::Mode::Shared);
    if (!lock)
        throw Error(u"数据库 %1 正在恢复，请在恢复完成后再打开"_s.arg(QDir::toNativeSeparators(spec.sqliteFile)));
    return lock;
}

} // namespace

DataStore::DataStore(const ConnectionSpec &spec, QObject *parent)
    : QObject(parent)
    , m_useLock(acquireUseLock(spec))
    , m_connectionName(openConnection(spec, newConnectionName(), false))
    , m_history(m_connectionName)
    , m_caseRecords(m_connectionName, u"x"_s, u"no"_s, u"select * from x"_s, this)
    , m_resultSets(m_connectionName, u"shuju"_s, u"id"_s, u"select * from shuju"_s, this)
    , m_resultItems(m_connectionName, u"bl_suju"_s, u"ID"_s, u"select * from bl_suju"_s, this)
    , m_settings(m_connectionName, u"reportname"_s, u"ID"_s, u"select * from reportname order by \"ID\""_s, this)
    , m_users(m_connectionName, u"mima"_s, u"ID"_s, u"select * from  mima"_s, this)
    , m_ranges(m_connectionName, u"mb"_s, u"ID"_s, u"select * from mb order by \"ID\""_s, this)
{
    m_caseRecords.setDayFields({u"date"_s});
    for (Dataset *dataset : {&m_caseRecords, &m_resultSets, &m_resultItems, &m_settings, &m_users, &m_ranges})
        dataset->setHistory(&m_history);
    try {
        // openConnection has refused a database that is not ours or not whole.
        QSqlDatabase db = database();
        Schema::upgrade(db);
        m_settings.open();
        m_users.open();
        m_ranges.open();
    } catch (...) {
        closeConnection(m_connectionName);
        throw;
    }
}

DataStore::~DataStore()
{
    for (Dataset *dataset : {&m_caseRecords, &m_resultSets, &m_resultItems, &m_settings, &m_users, &m_ranges})
        dataset->close();
    closeConnection(m_connectionName);
}

void DataStore::createDatabase(const ConnectionSpec &spec, const QList<RangeRow> &ranges)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite && QFileInfo::exists(spec.sqliteFile))
        throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
    const QString name = openConnection(spec, newConnectionName(), true);
    try {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (Schema::version(db) != 0)
            throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
        Schema::create(db, ranges);
    } catch (...) {
        closeConnection(name);
        throw;
    }
    closeConnection(name);
}

QSqlDatabase DataStore::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace cbc
