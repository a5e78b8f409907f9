/*
 * Helpers every verb shares. They read the data folder and database options, read numeric keys and
 * check that the case record exists, and print what a StagedImport reports. dataFolderFrom opens
 * the log and settles a cut-short restore, so a verb calls it before connectionFrom and before
 * opening any database. The import helpers connect signals to lambdas that write each message to
 * the caller's stream and flush it, so the output shows while the verb runs.
 */
#include "app/cli/verbsupport.h"

#include "analyzer/criticalitems.h"
#include "analyzer/stagedimport.h"
#include "common/applog.h"
#include "common/datarootconfig.h"
#include "common/error.h"
#include "records/caserecords.h"
#include "maintenance/databaserestore.h"
#include "records/datastore.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cbc {

void addDataOptions(QCommandLineParser &parser)
{
    parser.addOption({u"data-dir"_s, u"数据文件夹（默认 %1）"_s.arg(dataRootHelpText()), u"DIR"_s});
    parser.addOption({u"database"_s, u"使用 PostgreSQL 服务器：postgresql://用户@主机:端口/数据库"_s, u"URL"_s});
}

DataFolder dataFolderFrom(const QCommandLineParser &parser)
{
    const DataFolder folder(parser.isSet(u"data-dir"_s) ? parser.value(u"data-dir"_s) : configuredDataRoot());
    applog::open(folder.logDir());
    // Before anything opens or makes the database: a restore cut short is finished or undone.
    finishInterruptedRestore(folder.databaseFile());
    return folder;
}

ConnectionSpec connectionFrom(const QCommandLineParser &parser, const DataFolder &folder)
{
    // A server URL takes precedence; the folder's SQLite file is used only when --database is
    // absent.
    if (parser.isSet(u"database"_s))
        return ConnectionSpec::fromUrl(parser.value(u"database"_s));
    return ConnectionSpec::sqlite(folder.databaseFile());
}

void addRecordOption(QCommandLineParser &parser)
{
    parser.addOption({u"record"_s, u"病历号（表 x 的 no）"_s, u"NO"_s});
}

qint64 keyOption(const QCommandLineParser &parser, const QString &name, const QString &refusal)
{
    bool isNumber = false;
    // An absent option gives an empty value, which toLongLong does not read as a number. So a
    // missing key and text such as 12a both throw refusal.
    const qint64 key = parser.value(name).toLongLong(&isNumber);
    if (!isNumber)
        throw Error(refusal);
    return key;
}

qint64 recordOption(const QCommandLineParser &parser)
{
    return keyOption(parser, u"record"_s, u"请选择病历"_s);
}

qint64 requireCaseRecordKey(Database &db, const QCommandLineParser &parser)
{
    const qint64 no = recordOption(parser);
    // A number with no stored record gets the same refusal as text that is no number.
    if (!CaseRecordRepository(db).exists(no))
        throw Error(u"请选择病历"_s);
    return no;
}

QString requireCaseRecord(DataStore &store, const QCommandLineParser &parser)
{
    // The key is given back as decimal text, the form that ResultSet::recordNo and
    // ReviewState::recordNo are compared with.
    return QString::number(requireCaseRecordKey(store.db(), parser));
}

namespace {

void printResultSet(QTextStream &out, const ResultSet &set)
{
    if (!set.controlLot.isEmpty())
        out << u"质控 %1 已接收\n"_s.arg(set.controlLot);
    if (!set.note.isEmpty())
        out << set.note << u'\n';
    out << u"结果 %1：样本号 %2，日期 %3\n"_s.arg(set.id).arg(set.sampleId, set.date);
    for (const ResultItem &item : set.items) {
        // Negative widths left-align and pad, so code HGB prints as HGB plus four spaces. An empty
        // flag prints one space to keep the unit in its column.
        out << u"  %1 %2 %3 %4 %5\n"_s.arg(item.code, -7)
                   .arg(item.value, -10)
                   .arg(item.flag.isEmpty() ? u" "_s : item.flag)
                   .arg(item.unit, -9)
                   .arg(item.range);
    }
    // On a line of its own, so that whoever watches the output, or a script, cannot miss it.
    if (const QString critical = criticalItemsText(set.items); !critical.isEmpty())
        out << u"危急值：结果 %1：%2，请立即通知临床\n"_s.arg(set.id).arg(critical);
}

} // namespace

void printImportOutcomes(StagedImport &import, QTextStream &out)
{
    // Every lambda captures out by reference, so the stream must outlive the import's signals.
    QObject::connect(&import, &StagedImport::resultSetStored, [&out](const ResultSet &set) {
        printResultSet(out, set);
        out.flush();
    });
    QObject::connect(&import, &StagedImport::captureSaved, [&out](const QString &path) {
        out << u"已保存原始数据：%1\n"_s.arg(QDir::toNativeSeparators(path)) << Qt::flush;
    });
    QObject::connect(&import, &StagedImport::importFailed, [&out](const QString &message) { out << message << u'\n' << Qt::flush; });
    QObject::connect(&import, &StagedImport::earlierTransmissionSaved,
                     [&out](const QString &message) { out << message << u'\n' << Qt::flush; });
    QObject::connect(&import, &StagedImport::heldCaptureSaved,
                     [&out](const QString &message) { out << message << u'\n' << Qt::flush; });
}

void recoverInterruptedImports(StagedImport &import, QTextStream &out)
{
    for (const QString &message : import.recoverInterruptedImports())
        out << message << u'\n';
    out.flush();
}

bool saveHeldCapturesAtExit(StagedImport &import)
{
    const bool saved = import.saveHeldCaptures();
    import.publish();
    if (!saved)
        QTextStream(stderr) << import.heldCapturesText() << u"\n程序结束后这些数据将丢失"_s << Qt::endl;
    return saved;
}

} // namespace cbc
