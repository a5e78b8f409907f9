/*
 * Holds one connection and six datasets over its tables, each given a table, a key column and a
 * select text. The constructor refuses a database whose schema version is 0, upgrades it and opens
 * three of the datasets; the other three stay closed until something opens them. The destructor
 * closes every dataset before the connection.
 */
#include "records/datamodule.h"

#include "common/error.h"
#include "records/schema.h"

#include <QAtomicInt>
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

TDataModule4::TDataModule4(const ConnectionSpec &spec, QObject *parent)
    : QObject(parent)
    , m_connectionName(openConnection(spec, newConnectionName(), false))
    , ADOQuery1(m_connectionName, u"x"_s, u"no"_s, u"select * from x"_s, this)
    , ADOQuery2(m_connectionName, u"shuju"_s, u"id"_s, u"select * from shuju"_s, this)
    , ADOQuery3(m_connectionName, u"bl_suju"_s, u"ID"_s, u"select * from bl_suju"_s, this)
    , ADOQuery4(m_connectionName, u"reportname"_s, u"ID"_s, u"select * from reportname order by \"ID\""_s, this)
    , ADOQuery5(m_connectionName, u"mima"_s, u"ID"_s, u"select * from  mima"_s, this)
    , ADO_mb(m_connectionName, u"mb"_s, u"ID"_s, u"select * from mb order by \"ID\""_s, this)
{
    ADOQuery1.setDayFields({u"date"_s});
    try {
        QSqlDatabase db = database();
        // Version 0 means the database holds no schema of this program; createDatabase requires
        // exactly that case.
        if (Schema::version(db) == 0)
            throw Error(u"%1 不是本程序的数据库"_s.arg(spec.describe()));
        Schema::upgrade(db);
        ADOQuery4.open();
        ADOQuery5.open();
        ADO_mb.open();
    } catch (...) {
        closeConnection(m_connectionName);
        throw;
    }
}

TDataModule4::~TDataModule4()
{
    // The datasets are closed first because they use the connection that is closed after them.
    for (Dataset *dataset : {&ADOQuery1, &ADOQuery2, &ADOQuery3, &ADOQuery4, &ADOQuery5, &ADO_mb})
        dataset->close();
    closeConnection(m_connectionName);
}

void TDataModule4::createDatabase(const ConnectionSpec &spec)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite && QFileInfo::exists(spec.sqliteFile))
        throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
    const QString name = openConnection(spec, newConnectionName(), true);
    try {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (Schema::version(db) != 0)
            throw Error(u"数据库已存在：%1，不会覆盖"_s.arg(spec.describe()));
        // The schema is built by upgrading from version 0, and no reference ranges are passed.
        Schema::upgrade(db);
    } catch (...) {
        closeConnection(name);
        throw;
    }
    closeConnection(name);
}

QSqlDatabase TDataModule4::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString TDataModule4::markerPrefix()
{
    // Opened on demand when it is closed; an empty markerprefix field falls back to
    // Schema::defaultMarkerPrefix.
    if (!ADOQuery4.isOpen())
        ADOQuery4.open();
    const QString prefix = ADOQuery4.text(u"markerprefix"_s);
    return prefix.isEmpty() ? Schema::defaultMarkerPrefix() : prefix;
}

} // namespace cbc
