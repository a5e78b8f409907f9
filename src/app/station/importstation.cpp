#include "app/station/importstation.h"

#include "app/station/linksettings.h"
#include "records/datastore.h"

namespace cbc {

ImportStation::ImportStation(DataStore &store, QString capturesDir, std::function<QString()> currentRecordNo,
                             std::unique_ptr<StageTimer> timer, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_resultStore(store.db(), [&store] { return store.currentUser(); })
    , m_import(ImportSetup{&m_resultStore, readLinkSettings(store).markerPrefix, std::move(capturesDir), currentRecordNo})
    , m_driver(m_import, std::move(timer))
    , m_control(m_link, SerialControl::Sources{[this] { prepare(); }, currentRecordNo, [this] { return m_port; }})
{
    connect(&m_link, &SerialLink::chunkReceived, &m_driver, &ImportDriver::receiveChunk);
}

ImportStation::~ImportStation() = default;

void ImportStation::prepare()
{
    m_import.setMarkerPrefix(readLinkSettings(m_store).markerPrefix);
    m_import.loadBounds();
}

void ImportStation::start()
{
    m_port = readLinkSettings(m_store).port;
    m_control.start();
}

void ImportStation::startOnPort(const QString &port)
{
    m_port = port;
    m_control.start();
}

void ImportStation::stop()
{
    m_control.stop();
}

} // namespace cbc
