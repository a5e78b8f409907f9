#include "db/schema.h"

#include "common/error.h"
#include "common/markerprefix.h"
#include "db/dialect.h"
#include "db/namepieces.h"
#include "db/sqlexec.h"
#include "db/tables.h"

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

namespace CaseRecord = tables::CaseRecord;
namespace ResultSet = tables::ResultSet;
namespace ResultItem = tables::ResultItem;
namespace Settings = tables::Settings;
namespace User = tables::User;
namespace Range = tables::Range;
namespace History = tables::History;
namespace SchemaVersion = tables::SchemaVersion;

QString text(const QString &name)
{
    return column(name, u"TEXT"_s);
}

void upgradeToVersion1(QSqlDatabase &db)
{
    const Dialect d = Dialect::of(db);
    QStringList caseColumns{
        column(CaseRecord::key, d.autoKeyType()), text(CaseRecord::name), text(CaseRecord::sex), text(CaseRecord::age),
        column(CaseRecord::date, d.dateType()), text(CaseRecord::department), text(CaseRecord::doctor),
        text(CaseRecord::bed), text(CaseRecord::testNumber), text(CaseRecord::caseNumber), text(CaseRecord::sampleType)};
    for (const QString &name : furtherCaseColumns())
        caseColumns << text(name);

    const QStringList statements{
        createTable(CaseRecord::table, caseColumns),
        createTable(ResultSet::table,
                    {column(ResultSet::key, d.autoKeyType()), text(ResultSet::caseRecord), text(ResultSet::rbc),
                     text(ResultSet::plt), text(ResultSet::wbc), text(ResultSet::sampleId), text(ResultSet::date),
                     text(ResultSet::note)}),
        createTable(ResultItem::table,
                    {column(ResultItem::key, d.autoKeyType()), text(ResultItem::resultSet), text(ResultItem::code),
                     text(ResultItem::name), text(ResultItem::value), text(ResultItem::flag), text(ResultItem::unit),
                     text(ResultItem::range)}),
        createTable(Settings::table,
                    {column(Settings::key, d.autoKeyType()), text(Settings::hospital), text(Settings::title),
                     column(Settings::logo, d.blobType()), text(Settings::serialPort),
                     column(Settings::markerPrefix,
                            u"TEXT NOT NULL DEFAULT '%1'"_s.arg(Schema::defaultMarkerPrefix()))}),
        createTable(User::table, {column(User::key, d.autoKeyType()), text(User::name), text(User::password),
                                  text(User::rights), text(User::staffNumber)}),
        // ID keeps the rows in the order they were stored: row k holds the bounds of catalogue position k.
        createTable(Range::table, {column(Range::key, d.autoKeyType()), text(Range::code), text(Range::lower),
                                   text(Range::upper)}),
        u"CREATE INDEX x_date ON %1 (%2)"_s.arg(Schema::quote(CaseRecord::table), Schema::quote(CaseRecord::date)),
        u"CREATE INDEX shuju_hao ON %1 (%2)"_s.arg(Schema::quote(ResultSet::table), Schema::quote(ResultSet::caseRecord)),
        u"CREATE INDEX bl_suju_hao ON %1 (%2)"_s.arg(Schema::quote(ResultItem::table),
                                                    Schema::quote(ResultItem::resultSet)),
    };
    for (const QString &statement : statements)
        execSql(db, statement);

    execSql(db,
            u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:hospital, :title, :port, :prefix)"_s.arg(
                Schema::quote(Settings::table), Schema::quote(Settings::hospital), Schema::quote(Settings::title),
                Schema::quote(Settings::serialPort), Schema::quote(Settings::markerPrefix)),
            {{u":hospital"_s, u"医院名称"_s},
             {u":title"_s, u"血常规检验报告单"_s},
             {u":port"_s, defaultSerialPort()},
             {u":prefix"_s, Schema::defaultMarkerPrefix()}});
}

// The history of changes made to stored rows, kept beside the tables it describes (see ChangeHistory).
void upgradeToVersion2(QSqlDatabase &db)
{
    const Dialect d = Dialect::of(db);
    const QString required = u"TEXT NOT NULL"_s;
    execSql(db, createTable(History::table,
                            {column(History::key, d.autoKeyType()), column(History::changedAt, required),
                             column(History::user, required), column(History::changedTable, required),
                             column(History::rowKey, required), column(History::field, required),
                             column(History::kind, required), text(History::oldText), text(History::newText)}));
    execSql(db, u"CREATE INDEX cbcdesk_history_row ON %1 (%2, %3)"_s.arg(
                    Schema::quote(History::table), Schema::quote(History::changedTable), Schema::quote(History::rowKey)));
}

// The settings row names the second folder the daily backup is copied into (another disk, a USB
// drive, a share); empty: none.
void addBackupFolderSetting(QSqlDatabase &db)
{
    if (db.record(Settings::table).indexOf(Settings::backupFolder) < 0)
        execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(Schema::quote(Settings::table),
                                                               Schema::quote(Settings::backupFolder)));
}

// A result set is stored as not reviewed; who stored it, who reviewed it and when. Unreviewed reports
// carry a mark unless the settings row says otherwise.
void addReviewColumns(QSqlDatabase &db)
{
    const QSqlRecord sets = db.record(tables::ResultSet::table);
    for (const QString &name : {tables::ResultSet::storedBy, tables::ResultSet::reviewedBy, tables::ResultSet::reviewedAt})
        if (sets.indexOf(name) < 0)
            execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(Schema::quote(tables::ResultSet::table), Schema::quote(name)));
    if (db.record(tables::Settings::table).indexOf(tables::Settings::printUnreviewed) < 0)
        execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 0"_s.arg(
                        Schema::quote(tables::Settings::table), Schema::quote(tables::Settings::printUnreviewed)));
}

// Quality control: control lots with their targets, their runs and the corrective actions after a
// rejection; result sets stored while a rejection stood are marked.
void addQualityControlTables(QSqlDatabase &db)
{
    namespace Lot = tables::ControlLot;
    namespace Target = tables::ControlTarget;
    namespace Run = tables::ControlRun;
    namespace Action = tables::CorrectiveAction;
    const Dialect d = Dialect::of(db);
    const QString required = u"TEXT NOT NULL"_s;
    const QString index = u"CREATE INDEX %1 ON %2 (%3)"_s;
    // Each table with its indexes; one already there (a step run again over an older version number) stays.
    const std::vector<std::pair<QString, QStringList>> tablesWithIndexes{
        {Lot::table,
         {createTable(Lot::table, {column(Lot::key, d.autoKeyType()), text(Lot::name), column(Lot::lot, required),
                                   column(Lot::level, required), column(Lot::sampleNo, required),
                                   column(Lot::expiry, required)}),
          u"CREATE UNIQUE INDEX cbcdesk_qc_lot_level ON %1 (%2, %3)"_s.arg(Schema::quote(Lot::table), Schema::quote(Lot::lot),
                                                                          Schema::quote(Lot::level)),
          index.arg(u"cbcdesk_qc_lot_sample"_s, Schema::quote(Lot::table), Schema::quote(Lot::sampleNo))}},
        {Target::table,
         {createTable(Target::table, {column(Target::key, d.autoKeyType()), column(Target::lot, u"INTEGER NOT NULL"_s),
                                      column(Target::code, required), column(Target::mean, required),
                                      column(Target::sd, required)}),
          u"CREATE UNIQUE INDEX cbcdesk_qc_target_code ON %1 (%2, %3)"_s.arg(
              Schema::quote(Target::table), Schema::quote(Target::lot), Schema::quote(Target::code))}},
        {Action::table,
         {createTable(Action::table, {column(Action::key, d.autoKeyType()), column(Action::takenAt, required),
                                      column(Action::user, required), column(Action::text, required)})}},
        {Run::table,
         {createTable(Run::table, {column(Run::key, d.autoKeyType()), column(Run::lot, u"INTEGER NOT NULL"_s),
                                   column(Run::resultSet, u"INTEGER NOT NULL"_s), column(Run::receivedAt, required),
                                   text(Run::storedBy), text(Run::rules),
                                   column(Run::outOfControl, u"INTEGER NOT NULL DEFAULT 0"_s),
                                   column(Run::action, u"INTEGER"_s)}),
          index.arg(u"cbcdesk_qc_run_lot"_s, Schema::quote(Run::table),
                    Schema::quote(Run::lot) + u", "_s + Schema::quote(Run::receivedAt))}},
    };
    const QStringList existing = db.tables();
    for (const auto &[table, statements] : tablesWithIndexes)
        if (!existing.contains(table))
            for (const QString &statement : statements)
                execSql(db, statement);
    if (db.record(ResultSet::table).indexOf(ResultSet::qcOutOfControl) < 0)
        execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 0"_s.arg(Schema::quote(ResultSet::table),
                                                                                    Schema::quote(ResultSet::qcOutOfControl)));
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

// Results go to the hospital's system as HL7 messages through an outbox written in the transaction that
// releases them; the settings row says where they go and whether they wait for a review.
void addOutbox(QSqlDatabase &db)
{
    const Dialect d = Dialect::of(db);
    namespace Outbox = tables::Outbox;
    const QString required = u"TEXT NOT NULL"_s;
    // Like the other steps, safe to run again over a database that went back to an older version.
    if (!db.tables().contains(Outbox::table))
        execSql(db, createTable(Outbox::table,
                            {column(Outbox::key, d.autoKeyType()), column(Outbox::controlId, required),
                             column(Outbox::resultSet, required), column(Outbox::status, required),
                             column(Outbox::message, required), column(Outbox::state, required),
                             column(Outbox::createdAt, required), column(Outbox::attempts, u"INTEGER NOT NULL DEFAULT 0"_s),
                             text(Outbox::reason)}));
    if (db.record(ResultSet::table).indexOf(ResultSet::releasedAt) < 0)
        execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(Schema::quote(ResultSet::table), Schema::quote(ResultSet::releasedAt)));
    const QSqlRecord settings = db.record(Settings::table);
    const std::pair<QString, QString> settingColumns[]{{Settings::sendUnreviewed, u"INTEGER NOT NULL DEFAULT 0"_s},
                                                       {Settings::hl7Host, u"TEXT"_s},
                                                       {Settings::hl7Port, u"INTEGER"_s},
                                                       {Settings::hl7Folder, u"TEXT"_s}};
    for (const auto &[name, type] : settingColumns)
        if (settings.indexOf(name) < 0)
            execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(Schema::quote(Settings::table), Schema::quote(name), type));
}

// Reference ranges by sex and age, empty at first: with no row for a parameter the bounds of mb judge
// it. A result set remembers who was told of its critical values, when, and by whom.
void addPatientRanges(QSqlDatabase &db)
{
    namespace PatientRange = tables::PatientRange;
    const Dialect d = Dialect::of(db);
    if (!db.tables().contains(PatientRange::table))
        execSql(db, createTable(PatientRange::table,
                                {column(PatientRange::key, d.autoKeyType()), text(PatientRange::code), text(PatientRange::sex),
                                 text(PatientRange::ageFrom), text(PatientRange::ageTo), text(PatientRange::low),
                                 text(PatientRange::high), text(PatientRange::criticalLow), text(PatientRange::criticalHigh)}));
    const QSqlRecord sets = db.record(tables::ResultSet::table);
    for (const QString &name : {tables::ResultSet::critical, tables::ResultSet::criticalToldTo, tables::ResultSet::criticalToldAt,
                                tables::ResultSet::criticalToldBy})
        if (sets.indexOf(name) < 0)
            execSql(db, u"ALTER TABLE %1 ADD COLUMN %2 TEXT"_s.arg(Schema::quote(tables::ResultSet::table), Schema::quote(name)));
}

// A patient's earlier results: case records are one patient by 病历号, and offered as possibly one by
// name and sex; the delta check table, empty at first. The indexes find a patient's records at once.
void addPatientHistory(QSqlDatabase &db)
{
    namespace Delta = tables::DeltaLimit;
    const Dialect d = Dialect::of(db);
    if (!db.tables().contains(Delta::table))
        execSql(db, createTable(Delta::table, {column(Delta::key, d.autoKeyType()), text(Delta::code),
                                               text(Delta::maxChange), text(Delta::days)}));
    const QString index = u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s;
    execSql(db, index.arg(u"x_blh"_s, Schema::quote(CaseRecord::table), Schema::quote(CaseRecord::caseNumber)));
    execSql(db, index.arg(u"x_name_sex"_s, Schema::quote(CaseRecord::table),
                          Schema::quote(CaseRecord::name) + u", "_s + Schema::quote(CaseRecord::sex)));
}

// The tables and the columns of them that some part of the program reads or writes. A database that
// lacks one of them would fail later, in the middle of an import.
const std::vector<std::pair<QString, QStringList>> &usedColumns()
{
    static const std::vector<std::pair<QString, QStringList>> tables{
        {CaseRecord::table,
         {CaseRecord::key, CaseRecord::name, CaseRecord::sex, CaseRecord::age, CaseRecord::date,
          CaseRecord::department, CaseRecord::doctor, CaseRecord::bed, CaseRecord::testNumber, CaseRecord::caseNumber,
          CaseRecord::sampleType}},
        {ResultSet::table,
         {ResultSet::key, ResultSet::caseRecord, ResultSet::rbc, ResultSet::plt, ResultSet::wbc, ResultSet::sampleId,
          ResultSet::date, ResultSet::note}},
        {ResultItem::table,
         {ResultItem::key, ResultItem::resultSet, ResultItem::code, ResultItem::name, ResultItem::value,
          ResultItem::flag, ResultItem::unit, ResultItem::range}},
        {Settings::table,
         {Settings::key, Settings::hospital, Settings::title, Settings::logo, Settings::serialPort,
          Settings::markerPrefix}},
        {User::table, {User::key, User::name, User::password, User::rights}},
        {Range::table, {Range::key, Range::code, Range::lower, Range::upper}},
    };
    return tables;
}

const std::vector<std::function<void(QSqlDatabase &)>> &upgradeSteps()
{
    static const std::vector<std::function<void(QSqlDatabase &)>> steps{upgradeToVersion1, upgradeToVersion2,
                                                                         addBackupFolderSetting,
                                                                         giveExistingUsersAdministratorRights,
                                                                         addReviewColumns,
                                                                         addQualityControlTables,
                                                                         addOutbox,
                                                                         addPatientRanges,
                                                                         addPatientHistory,
                                                                         namePieces::create};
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
    if (!db.tables().contains(SchemaVersion::table)) {
        // The driver lists no tables also when it could not read the catalogue (a file another
        // program holds locked): that is a failure, not a database without our tables.
        if (const QString check = Dialect::of(db).catalogueCheck(); !check.isEmpty())
            execSql(db, check);
        return 0;
    }
    QSqlQuery query(db);
    if (!query.exec(u"SELECT %1 FROM %2"_s.arg(quote(SchemaVersion::version), quote(SchemaVersion::table))))
        throwSqlError(query.lastError());
    if (!nextRow(query))
        throw Error(u"数据库 %1 表中没有版本号"_s.arg(SchemaVersion::table));
    return query.value(0).toInt();
}

namespace {

void runUpgradeSteps(QSqlDatabase &db, int from)
{
    if (from == 0)
        execSql(db, u"CREATE TABLE %1 (%2 INTEGER NOT NULL)"_s.arg(Schema::quote(SchemaVersion::table),
                                                                  Schema::quote(SchemaVersion::version)));
    for (int v = from; v < Schema::currentVersion(); ++v)
        upgradeSteps()[size_t(v)](db);
    const QString table = Schema::quote(SchemaVersion::table);
    execSql(db, u"DELETE FROM %1"_s.arg(table));
    execSql(db, u"INSERT INTO %1 (%2) VALUES (:v)"_s.arg(table, Schema::quote(SchemaVersion::version)),
            {{u":v"_s, Schema::currentVersion()}});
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
    if (const QString lock = Dialect::of(db).upgradeLockStatement(); !lock.isEmpty())
        execSql(db, lock);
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
        execSql(db,
                u"INSERT INTO %1 (%2, %3, %4) VALUES (:code, :lower, :upper)"_s.arg(
                    quote(Range::table), quote(Range::code), quote(Range::lower), quote(Range::upper)),
                {{u":code"_s, range.code}, {u":lower"_s, range.lower}, {u":upper"_s, range.upper}});
    transaction.commit();
}

} // namespace cbc
