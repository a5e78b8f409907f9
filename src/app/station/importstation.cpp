/*
 * Wires the import stack for one owner: the result store feeds the staged import, the driver ticks
 * its stages, and the serial link's chunks go to the driver. SerialControl calls back into
 * prepare() and reads m_port when Start runs, so Start and Stop here only choose the port and log
 * the outcome. The staged import's and the serial control's outcomes are written to the
 * application log.
 */
#include "app/station/importstation.h"

#include "app/station/linksettings.h"
#include "common/applog.h"
#include "records/datastore.h"

using namespace Qt::StringLiterals;

namespace cbc {

// The initializers rely on the members' declaration order: m_import takes m_resultStore's address,
// m_driver takes m_import, and m_control takes m_link, which is declared before it. The settings
// row is read here as well, so a database error throws out of the constructor.
ImportStation::ImportStation(DataStore &store, QString capturesDir, std::function<QString()> currentRecordNo,
                             std::unique_ptr<StageTimer> timer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_resultStore(store.db(), [&store] { return store.currentUser(); })
    , m_import(ImportSetup{&m_resultStore, readLinkSettings(store).markerPrefix, std::move(capturesDir), currentRecordNo})
    , m_driver(m_import, std::move(timer))
    , m_control(m_link, SerialControl::Sources{[this] { prepare(); }, currentRecordNo, [this] { return m_port; }})
{
    // Every chunk the port delivers goes to the driver, which hands it on to the staged import.
    connect(&m_link, &SerialLink::chunkReceived, &m_driver, &ImportDriver::receiveChunk);
    logOutcomes();
}

// The log names a patient by the case record's number only: no value, no name.
void ImportStation::logOutcomes()
{
    connect(&m_import, &StagedImport::resultSetStored, this, [](const ResultSet &resultSet) {
        applog::info(u"已保存结果：病历 %1，结果 %2，%3 项"_s.arg(resultSet.recordNo).arg(resultSet.id).arg(resultSet.items.size()));
    });
    connect(&m_import, &StagedImport::importFailed, this, [](const QString &message) {
        applog::error(u"导入失败：%1"_s.arg(message));
    });
    connect(&m_import, &StagedImport::captureSaved, this, [](const QString &path) {
        applog::warning(u"已保存为捕获文件：%1"_s.arg(path));
    });
    connect(&m_import, &StagedImport::earlierTransmissionSaved, this, [](const QString &message) {
        applog::warning(message);
    });
    connect(&m_control, &SerialControl::failureReported, this, [](const QString &message) {
        applog::error(u"串口故障：%1"_s.arg(message));
    });
}

// A refusal is logged together with the control's last error and then rethrown unchanged, for
// example "通讯端口错误（…）". Success is logged only after start() returns.
void ImportStation::openLoggedPort()
{
    try {
        m_control.start();
    } catch (const StartRefusal &refusal) {
        const QString reason = m_control.lastError();
        // The driver's reason names the port already.
        applog::warning(u"开始被拒绝：%1%2"_s.arg(refusal.text(), reason.isEmpty() ? QString() : u"（%1）"_s.arg(reason)));
        throw;
    }
    applog::info(u"串口已打开：%1"_s.arg(m_port));
}

ImportStation::~ImportStation() = default;

// Runs through SerialControl's prepare source at each Start, so a marker prefix saved since the
// last Start takes effect.
void ImportStation::prepare()
{
    m_import.setMarkerPrefix(readLinkSettings(m_store).markerPrefix);
    m_import.loadBounds();
}

void ImportStation::start()
{
    // The port is read before openLoggedPort(), because the control's port source returns m_port
    // when it starts.
    m_port = readLinkSettings(m_store).port;
    openLoggedPort();
}

void ImportStation::startOnPort(const QString &port)
{
    m_port = port;
    openLoggedPort();
}

void ImportStation::stop()
{
    // Read before stopping, so "串口已关闭" is logged only when a port was actually open.
    const bool wasOpen = m_link.isOpen();
    m_control.stop();
    if (wasOpen)
        applog::info(u"串口已关闭：%1"_s.arg(m_port));
}

} // namespace cbc
