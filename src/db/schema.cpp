#include "db/schema.h"

#include "common/error.h"
#include "common/markerprefix.h"
#include "db/sqlexec.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <functional>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

struct Dialect
{
    QString autoKey; // an integer key the database assigns on insert
    QString blob;
    QString dateType;
};

Dialect dialectOf(const QSqlDatabase &db)
{
    if (db.driverName() == u"QPSQL"_s)
        return {u"SERIAL PRIMARY KEY"_s, u"BYTEA"_s, u"DATE"_s};
    // SQLite keeps the whole day as 'YYYY-MM-DD' text, which orders and compares as a date.
    return {u"INTEGER PRIMARY KEY AUTOINCREMENT"_s, u"BLOB"_s, u"TEXT"_s};
}

// Columns of x that the workstation itself never reads; report templates may print them.
const QStringList &furtherCaseColumns()
{
    static const QStringList columns{
        u"pid"_s, u"GCS"_s, u"GAOWEI"_s, u"yishi"_s, u"Background"_s, u"Hyperventilation"_s, u"stimulation"_s,
        u"Abnormal wave"_s, u"Ictal phase"_s, u"mapping"_s, u"Impression"_s, u"reportdate"_s, u"超声号"_s,
        u"病区号"_s, u"床位号"_s, u"门诊号"_s, u"费用"_s, u"岁"_s, u"工作单位"_s, u"联系地址"_s, u"联系电话"_s,
        u"职业"_s, u"name1"_s, u"OrderDepartmentName"_s, u"name3"_s, u"name4"_s, u"name5"_s, u"病理诊断2"_s,
        u"初复诊"_s, u"类型"_s, u"费别"_s, u"b_miao"_s, u"b_zhen"_s, u"4mhz"_s, u"2mhz"_s, u"PatientType"_s,
        u"PCA(W)"_s, u"ibip"_s, u"ibim"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s, u"c8"_s, u"c9"_s, u"c10"_s,
        u"c7"_s, u"c6"_s, u"report"_s, u"path"_s, u"VisitDate"_s, u"OrderPhysicianName"_s, u"Operator"_s,
        u"doctor"_s, u"birthday"_s, u"updatetime"_s, u"patientlastname"_s, u"doc_gonghao"_s, u"linchuang"_s,
        u"date1"_s, u"tel"_s, u"adrre"_s};
    return columns;
}

QString createTable(const QString &table, const QStringList &columns)
{
    return u"CREATE TABLE %1 (%2)"_s.arg(Schema::quote(table), columns.join(u", "_s));
}

QString column(const QString &name, const QString &type)
{
    return Schema::quote(name) + u' ' + type;
}

QString defaultSerialPort()
{
#ifdef Q_OS_WIN
    return u"COM1"_s;
#else
    return u"/dev/ttyUSB0"_s;
#endif
}

void upgradeToVersion1(QSqlDatabase &db)
{
    const Dialect d = dialectOf(db);
    QStringList caseColumns{
        column(u"no"_s, d.autoKey), column(u"name"_s, u"TEXT"_s), column(u"sex"_s, u"TEXT"_s),
        column(u"age"_s, u"TEXT"_s), column(u"date"_s, d.dateType), column(u"keshi"_s, u"TEXT"_s),
        column(u"jianchayisheng"_s, u"TEXT"_s), column(u"chaoshenghao"_s, u"TEXT"_s),
        column(u"PatientID"_s, u"TEXT"_s), column(u"blh"_s, u"TEXT"_s), column(u"yongyao"_s, u"TEXT"_s)};
    for (const QString &name : furtherCaseColumns())
        caseColumns << column(name, u"TEXT"_s);

    const QStringList statements{
        createTable(u"x"_s, caseColumns),
        createTable(u"shuju"_s,
                    {column(u"id"_s, d.autoKey), column(u"hao"_s, u"TEXT"_s), column(u"RBC"_s, u"TEXT"_s),
                     column(u"PLT"_s, u"TEXT"_s), column(u"WBC"_s, u"TEXT"_s), column(u"id2"_s, u"TEXT"_s),
                     column(u"riqi"_s, u"TEXT"_s), column(u"name1"_s, u"TEXT"_s)}),
        createTable(u"bl_suju"_s,
                    {column(u"ID"_s, d.autoKey), column(u"hao"_s, u"TEXT"_s), column(u"name"_s, u"TEXT"_s),
                     column(u"name1"_s, u"TEXT"_s), column(u"jiegou"_s, u"TEXT"_s), column(u"fx"_s, u"TEXT"_s),
                     column(u"danwei"_s, u"TEXT"_s), column(u"fanwei"_s, u"TEXT"_s)}),
        createTable(u"reportname"_s,
                    {column(u"ID"_s, d.autoKey), column(u"hospital"_s, u"TEXT"_s), column(u"reportname"_s, u"TEXT"_s),
                     column(u"icon"_s, d.blob), column(u"coma1"_s, u"TEXT"_s),
                     column(u"markerprefix"_s, u"TEXT NOT NULL DEFAULT '%1'"_s.arg(Schema::defaultMarkerPrefix()))}),
        createTable(u"mima"_s,
                    {column(u"ID"_s, d.autoKey), column(u"姓名"_s, u"TEXT"_s), column(u"密码"_s, u"TEXT"_s),
                     column(u"权限"_s, u"TEXT"_s), column(u"gonghao"_s, u"TEXT"_s)}),
        // ID keeps the rows in the order they were stored: row k holds the bounds of catalogue position k.
        createTable(u"mb"_s, {column(u"ID"_s, d.autoKey), column(u"bioati"_s, u"TEXT"_s), column(u"vv"_s, u"TEXT"_s),
                              column(u"max"_s, u"TEXT"_s)}),
        u"CREATE INDEX x_date ON x (%1)"_s.arg(Schema::quote(u"date"_s)),
        u"CREATE INDEX shuju_hao ON shuju (hao)"_s,
        u"CREATE INDEX bl_suju_hao ON bl_suju (hao)"_s,
    };
    for (const QString &statement : statements)
        execSql(db, statement);

    execSql(db,
            u"INSERT INTO reportname (hospital, reportname, coma1, markerprefix) "
            "VALUES (:hospital, :title, :port, :prefix)"_s,
            {{u":hospital"_s, u"医院名称"_s},
             {u":title"_s, u"血常规检验报告单"_s},
             {u":port"_s, defaultSerialPort()},
             {u":prefix"_s, Schema::defaultMarkerPrefix()}});
}

// The history of changes made to stored rows, kept beside the tables it describes (see ChangeHistory).
void upgradeToVersion2(QSqlDatabase &db)
{
    const Dialect d = dialectOf(db);
    execSql(db, createTable(u"cbcdesk_history"_s,
                            {column(u"id"_s, d.autoKey), column(u"changed_at"_s, u"TEXT NOT NULL"_s),
                             column(u"user_name"_s, u"TEXT NOT NULL"_s), column(u"table_name"_s, u"TEXT NOT NULL"_s),
                             column(u"row_key"_s, u"TEXT NOT NULL"_s), column(u"field"_s, u"TEXT NOT NULL"_s),
                             column(u"change_kind"_s, u"TEXT NOT NULL"_s), column(u"old_text"_s, u"TEXT"_s),
                             column(u"new_text"_s, u"TEXT"_s)}));
    execSql(db, u"CREATE INDEX cbcdesk_history_row ON cbcdesk_history (table_name, row_key)"_s);
}

// The settings row names the second folder the daily backup is copied into (another disk, a USB
// drive, a share); empty: none.
void addBackupFolderSetting(QSqlDatabase &db)
{
    if (db.record(u"reportname"_s).indexOf(u"backupdir"_s) < 0)
        execSql(db, u"ALTER TABLE reportname ADD COLUMN backupdir TEXT"_s);
}

// Users carry a role in 权限: 管理员, 检验 or 审核, and only an administrator manages users and the
// settings. A database from before the roles had nobody with that text, so every user it holds
// becomes an administrator: the clinic keeps someone who can manage it. A database that already has
// one is left as it is.
void giveExistingUsersAdministratorRights(QSqlDatabase &db)
{
    const QString users = Schema::quote(u"mima"_s);
    const QString rights = Schema::quote(u"权限"_s);
    const SqlBindings administrator{{u":role"_s, u"管理员"_s}};
    QSqlQuery query = execSql(db, u"SELECT COUNT(*) FROM %1 WHERE TRIM(%2) = :role"_s.arg(users, rights), administrator);
    const bool hasAdministrator = nextRow(query) && query.value(0).toInt() > 0;
    query.finish();
    if (!hasAdministrator)
        execSql(db, u"UPDATE %1 SET %2 = :role"_s.arg(users, rights), administrator);
}

// The tables and the columns of them that some part of the program reads or writes. A database that
// lacks one of them would fail later, in the middle of an import.
const std::vector<std::pair<QString, QStringList>> &usedColumns()
{
    static const std::vector<std::pair<QString, QStringList>> tables{
        {u"x"_s,
         {u"no"_s, u"name"_s, u"sex"_s, u"age"_s, u"date"_s, u"keshi"_s, u"jianchayisheng"_s, u"chaoshenghao"_s,
          u"PatientID"_s, u"blh"_s, u"yongyao"_s}},
        {u"shuju"_s, {u"id"_s, u"hao"_s, u"RBC"_s, u"PLT"_s, u"WBC"_s, u"id2"_s, u"riqi"_s, u"name1"_s}},
        {u"bl_suju"_s, {u"ID"_s, u"hao"_s, u"name"_s, u"name1"_s, u"jiegou"_s, u"fx"_s, u"danwei"_s, u"fanwei"_s}},
        {u"reportname"_s, {u"ID"_s, u"hospital"_s, u"reportname"_s, u"icon"_s, u"coma1"_s, u"markerprefix"_s}},
        {u"mima"_s, {u"ID"_s, u"姓名"_s, u"密码"_s, u"权限"_s}},
        {u"mb"_s, {u"ID"_s, u"bioati"_s, u"vv"_s, u"max"_s}},
    };
    return tables;
}

const std::vector<std::function<void(QSqlDatabase &)>> &upgradeSteps()
{
    static const std::vector<std::function<void(QSqlDatabase &)>> steps{upgradeToVersion1, upgradeToVersion2,
                                                                         addBackupFolderSetting,
                                                                         giveExistingUsersAdministratorRights};
    return steps;
}

} // namespace

bool databaseExists(const ConnectionSpec &spec)
{
    if (spec.kind == ConnectionSpec::Kind::Sqlite)
        return QFileInfo::exists(spec.sqliteFile);
    // Only a probe: an empty server database is not refused here, it is where init creates the schema.
    const QString name = openConnection(spec, u"cbcdesk-probe"_s, true);
    bool exists = false;
    try {
        exists = Schema::version(QSqlDatabase::database(name, false)) != 0;
    } catch (...) {
        closeConnection(name);
        throw;
    }
    closeConnection(name);
    return exists;
}

int Schema::currentVersion()
{
    return int(upgradeSteps().size());
}

QString Schema::quote(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', u"\"\""_s);
    return u'"' + escaped + u'"';
}

QString Schema::defaultMarkerPrefix()
{
    return QString::fromLatin1(kDefaultMarkerPrefix);
}

QString Schema::notOursText(const QString &where)
{
    return u"%1 不是本程序的数据库"_s.arg(where);
}

QStringList Schema::missingParts(const QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    QStringList missing;
    for (const auto &[table, columns] : usedColumns()) {
        if (!tables.contains(table)) {
            missing << u"表 %1"_s.arg(table);
            continue;
        }
        const QSqlRecord record = db.record(table);
        QStringList absent;
        for (const QString &name : columns) {
            if (record.indexOf(name) < 0)
                absent << name;
        }
        if (!absent.isEmpty())
            missing << u"表 %1 的列 %2"_s.arg(table, absent.join(u"、"_s));
    }
    return missing;
}

void Schema::refuseIfNotWhole(const QSqlDatabase &db, const QString &where)
{
    if (version(db) == 0)
        throw Error(notOursText(where));
    const QStringList missing = missingParts(db);
    if (!missing.isEmpty())
        throw Error(u"数据库 %1 不完整，缺少%2；请用备份恢复（cbcdesk restore）"_s.arg(where, missing.join(u"；"_s)));
}

int Schema::version(const QSqlDatabase &db)
{
    if (!db.tables().contains(u"cbcdesk_schema"_s))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(u"SELECT version FROM cbcdesk_schema"_s) || !query.next())
        throw Error(query.lastError().text());
    return query.value(0).toInt();
}

namespace {

void runUpgradeSteps(QSqlDatabase &db, int from)
{
    if (from == 0)
        execSql(db, u"CREATE TABLE cbcdesk_schema (version INTEGER NOT NULL)"_s);
    for (int v = from; v < Schema::currentVersion(); ++v)
        upgradeSteps()[size_t(v)](db);
    execSql(db, u"DELETE FROM cbcdesk_schema"_s);
    execSql(db, u"INSERT INTO cbcdesk_schema (version) VALUES (:v)"_s, {{u":v"_s, Schema::currentVersion()}});
}

} // namespace

void Schema::upgrade(QSqlDatabase &db)
{
    const auto newerThanUs = [](int version) {
        return Error(u"数据库版本 %1 比本程序新（本程序支持到版本 %2），请升级程序"_s.arg(version).arg(currentVersion()));
    };
    if (const int found = version(db); found > currentVersion())
        throw newerThanUs(found);
    else if (found == currentVersion())
        return;
    Transaction transaction(db);
    // Workstations starting together on one server: the second waits here and finds the work done.
    if (db.driverName() == u"QPSQL"_s)
        execSql(db, u"SELECT pg_advisory_xact_lock(7412001)"_s);
    const int from = version(db);
    if (from > currentVersion())
        throw newerThanUs(from);
    if (from == currentVersion())
        return;
    runUpgradeSteps(db, from);
    transaction.commit();
}

void Schema::create(QSqlDatabase &db, const QList<RangeRow> &ranges)
{
    Transaction transaction(db);
    runUpgradeSteps(db, 0);
    for (const RangeRow &range : ranges)
        execSql(db, u"INSERT INTO mb (bioati, vv, %1) VALUES (:code, :lower, :upper)"_s.arg(quote(u"max"_s)),
                {{u":code"_s, range.code}, {u":lower"_s, range.lower}, {u":upper"_s, range.upper}});
    transaction.commit();
}

} // namespace cbc
