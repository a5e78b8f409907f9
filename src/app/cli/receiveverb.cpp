#include "analyzer/stagedimport.h"
#include "app/station/importstation.h"
#include "app/station/stopsignals.h"
#include "app/cli/verb.h"
#include "app/cli/verbsupport.h"
#include "common/error.h"
#include "records/datastore.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>


using namespace Qt::StringLiterals;

namespace cbc {

namespace {

void addReceiveOptions(QCommandLineParser &parser)
{
    parser.addOption({u"port"_s, u"串口（例如 /dev/ttyUSB0、COM2）"_s, u"DEV"_s});
    addRecordOption(parser);
    parser.addOption({u"count"_s, u"导入 K 个样本后结束（默认一直接收，直到 Ctrl+C）"_s, u"K"_s, u"0"_s});
}

int runReceive(const QCommandLineParser &parser, QTextStream &out)
{
    const QString port = parser.value(u"port"_s).trimmed();
    if (port.isEmpty())
        throw Error(u"请用 --port DEV 指定串口"_s);
    bool isNumber = false;
    const int count = parser.value(u"count"_s).toInt(&isNumber);
    if (!isNumber || count < 0)
        throw Error(u"--count 必须是 0 或更大的整数"_s);

    const DataFolder folder = dataFolderFrom(parser);
    DataStore store(connectionFrom(parser, folder));
    const QString recordNo = requireCaseRecord(store, parser);
    ImportStation station(store, folder.capturesDir(), [recordNo] { return recordNo; });
    StagedImport &import = station.import();
    recoverInterruptedImports(import, out);
    SerialControl &control = station.serialControl();

    // SIGINT and SIGTERM end the command at once: an import under way runs its remaining stages now.
    StopSignals stopSignals;
    try {
        station.startOnPort(port);
    } catch (const Error &refusal) {
        const QString reason = control.lastError();
        if (reason.isEmpty())
            throw;
        // The driver's reason on the headline's line, then how to mend it when the operator can.
        const QString advice = control.lastAdvice().isEmpty() ? QString() : u"\n"_s + control.lastAdvice();
        throw Error(u"%1：%2"_s.arg(SerialControl::portErrorMessage(), reason) + advice);
    }
    out << u"串口 %1 已打开，结果存入病历 %2\n"_s.arg(port, recordNo) << Qt::flush;

    int status = 0;
    int stored = 0;
    int notStored = 0;
    bool stopping = false;
    const auto stop = [&] {
        stopping = true;
        station.stop(); // chunks already read are still delivered and logged
    };
    // A failed import counts towards --count too, so that a failure cannot keep the command waiting.
    const auto countedOut = [&] {
        if (count > 0 && stored + notStored >= count && !stopping)
            stop();
    };
    printImportOutcomes(import, out);
    QObject::connect(&import, &StagedImport::resultSetStored, [&] {
        ++stored;
        countedOut();
    });
    QObject::connect(&import, &StagedImport::importFailed, [&] {
        ++notStored;
        countedOut();
    });
    QObject::connect(&control, &SerialControl::failureReported, [&](const QString &message) {
        QTextStream(stderr) << message << u"："_s << control.lastError() << Qt::endl;
        status = 1;
        stopping = true;
    });

    // An import in progress runs to its end before the command returns.
    QEventLoop loop;
    QObject::connect(&stopSignals, &StopSignals::received, [&] {
        if (!stopping)
            stop();
        station.driver().finishNow();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopping && !station.driver().isTimerActive())
            loop.quit();
    });
    watch.start(100);
    loop.exec();
    station.stop();
    if (!saveHeldCapturesAtExit(import))
        status = 1;
    out << u"已导入 %1 个样本，未导入 %2 个样本\n"_s.arg(stored).arg(notStored);
    return notStored > 0 ? 1 : status;
}

} // namespace

Verb receiveVerb()
{
    return {u"receive"_s, u"打开串口，把收到的样本导入到病历 NO 之下"_s, Verb::Needs::Core, addReceiveOptions, runReceive};
}

} // namespace cbc
