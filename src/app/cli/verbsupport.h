#pragma once

#include "common/datafolder.h"
#include "records/connection.h"

#include <QCommandLineParser>

class QTextStream;

namespace cbc {

class StagedImport;
class DataStore;

// --data-dir and --database, shared by the window and every verb.
void addDataOptions(QCommandLineParser &parser);
DataFolder dataFolderFrom(const QCommandLineParser &parser);
ConnectionSpec connectionFrom(const QCommandLineParser &parser, const DataFolder &folder);

// --record NO: the case record must exist ("请选择病历" otherwise).
void addRecordOption(QCommandLineParser &parser);
QString requireCaseRecord(DataStore &store, const QCommandLineParser &parser);

// Prints what the import reports while the verb runs: each stored result set with its 20 items,
// each capture saved and each message for the operator.
void printImportOutcomes(StagedImport &import, QTextStream &out);

} // namespace cbc
