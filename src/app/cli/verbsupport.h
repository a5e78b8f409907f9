#pragma once

#include "common/datafolder.h"
#include "db/connection.h"

#include <QCommandLineParser>

class QTextStream;

namespace cbc {

class StagedImport;
class Database;
class DataStore;

// --data-dir and --database, shared by the window and every verb.
void addDataOptions(QCommandLineParser &parser);
DataFolder dataFolderFrom(const QCommandLineParser &parser);
ConnectionSpec connectionFrom(const QCommandLineParser &parser, const DataFolder &folder);

// --record NO: the case record must exist ("请选择病历" otherwise).
void addRecordOption(QCommandLineParser &parser);
// The number given with --record, whether or not such a record is stored ("请选择病历" when it is no number).
// The whole number given to option `name`; throws cbc::Error with `refusal` when there is none.
qint64 keyOption(const QCommandLineParser &parser, const QString &name, const QString &refusal);
qint64 recordOption(const QCommandLineParser &parser);
// --record NO of a stored case record, read by key; "请选择病历" otherwise.
qint64 requireCaseRecordKey(Database &db, const QCommandLineParser &parser);
QString requireCaseRecord(DataStore &store, const QCommandLineParser &parser);

// Prints what the import reports while the verb runs: each stored result set with its 20 items,
// each capture saved and each message for the operator.
void printImportOutcomes(StagedImport &import, QTextStream &out);

// At the start of a command that imports: what a process that died left of an import is put right,
// one line per sample.
void recoverInterruptedImports(StagedImport &import, QTextStream &out);

// Before the command ends: tries once more to save the captures that could not be written. When some
// still cannot be, says so on standard error and returns false.
bool saveHeldCapturesAtExit(StagedImport &import);

} // namespace cbc
