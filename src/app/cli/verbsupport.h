#pragma once

#include "common/datafolder.h"
#include "records/connection.h"

#include <QCommandLineParser>

namespace cbc {

class TDataModule4;

// --data-dir and --database, shared by the window and every verb.
void addDataOptions(QCommandLineParser &parser);
DataFolder dataFolderFrom(const QCommandLineParser &parser);
ConnectionSpec connectionFrom(const QCommandLineParser &parser, const DataFolder &folder);

// --record NO: the case record must exist ("请选择病历" otherwise).
void addRecordOption(QCommandLineParser &parser);
QString requireCaseRecord(TDataModule4 &store, const QCommandLineParser &parser);

} // namespace cbc
