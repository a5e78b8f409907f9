/*
 * Defines the replay verb, which feeds raw capture files through an ImportStation's staged import,
 * so saved line data becomes results under a case record without a serial port. All files are
 * opened before the data store is touched. The station is then prepared and interrupted imports
 * are recovered. After that each file is fed in turn to a Replay cut into chunks of at most
 * --chunk bytes. The exit status is 0 only when everything was imported and held captures were
 * saved.
 */
#include "app/cli/verb.h"
#include "common/fileerrors.h"
#include "app/cli/verbsupport.h"
#include "app/station/importstation.h"
#include "common/error.h"
#include "link/replay.h"
#include "records/datastore.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addReplayOptions(QCommandLineParser &parser)
{
    addRecordOption(parser);
    parser.addOption({u"chunk"_s, u"每块最多的字节数，1 到 2048（默认 2048）"_s, u"N"_s, u"2048"_s});
    parser.addPositionalArgument(u"FILE"_s, u"接收到的原始数据文件（例如 captures 文件夹中的文件）"_s, u"FILE..."_s);
}

int chunkOption(const QCommandLineParser &parser)
{
    bool isNumber = false;
    const int chunk = parser.value(u"chunk"_s).toInt(&isNumber);
    if (!isNumber || chunk < 1 || chunk > Replay::kMaxChunk)
        throw Error(u"--chunk 必须是 1 到 2048 之间的整数"_s);
    return chunk;
}

std::unique_ptr<QFile> openFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Error(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), fileErrorText(*file)));
    return file;
}

// A file goes in pieces, so that a long capture (a day of line noise) never sits in memory whole.
void feedFile(Replay &replay, QFile &file)
{
    constexpr qint64 kPiece = 1 << 20;
    // Pieces of 1 MiB are read until read returns nothing. That happens at end of file and also on
    // a read error, hence the check after the loop.
    for (QByteArray piece = file.read(kPiece); !piece.isEmpty(); piece = file.read(kPiece))
        replay.feedPart(piece);
    if (file.error() != QFileDevice::NoError)
        throw Error(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(file.fileName()), fileErrorText(file)));
    // Each file ends with endBurst, so files are fed as separate bursts.
    replay.endBurst();
}

int runReplay(const QCommandLineParser &parser, QTextStream &out)
{
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        throw Error(u"请指定要重放的文件"_s);
    const int chunk = chunkOption(parser);
    // Every file is opened up front, so a missing one fails before the database is opened.
    std::vector<std::unique_ptr<QFile>> opened;
    for (const QString &file : files)
        opened.push_back(openFile(file));

    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    const QString recordNo = requireCaseRecord(store, parser);
    ImportStation station(store, folder.capturesDir(), [recordNo] { return recordNo; });
    station.prepare(); // as Start does
    StagedImport &import = station.import();
    recoverInterruptedImports(import, out);

    printImportOutcomes(import, out);

    Replay replay(import);
    replay.setChunkSizes({chunk});
    for (const auto &file : opened)
        feedFile(replay, *file);

    const bool capturesSaved = saveHeldCapturesAtExit(import);
    if (replay.transmissions() == 0)
        out << u"没有收到完整的传输\n"_s;
    out << u"传输 %1 个，已导入 %2 个，未导入 %3 个\n"_s.arg(replay.transmissions())
               .arg(replay.storedResultSets())
               .arg(std::max(replay.failedImports(), replay.transmissions() - replay.storedResultSets()));
    return replay.allImported() && capturesSaved ? 0 : 1;
}

} // namespace

Verb replayVerb()
{
    return {u"replay"_s, u"把接收到的原始数据重放导入到病历 NO 之下"_s, Verb::Needs::Core, addReplayOptions, runReplay};
}

} // namespace cbc
