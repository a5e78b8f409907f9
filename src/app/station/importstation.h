#pragma once

#include "analyzer/stagedimport.h"
#include "records/sqlresultstore.h"
#include "link/importdriver.h"
#include "link/serialcontrol.h"
#include "link/seriallink.h"

#include <QObject>
#include <functional>
#include <memory>

namespace cbc {

class DataStore;

// The import of analyzer transmissions into the data store, wired once: the result store over the
// data store's connection, the staged import, the stage driver and the serial link with its Start and
// Stop. The main window, `receive` and `replay` each own one; nothing here is a widget.
//
// The settings row is read when the operator expects a change to count: the port and the marker
// prefix at every Start, the marker prefix at prepare().
class ImportStation : public QObject
{
    Q_OBJECT

public:
    // currentRecordNo names the case record a new result set belongs to; empty when none is current.
    // Without a timer the stages tick on the event loop, once a second.
    ImportStation(DataStore &store, QString capturesDir, std::function<QString()> currentRecordNo,
                  std::unique_ptr<StageTimer> timer = nullptr, QObject *parent = nullptr);
    ~ImportStation() override;

    // Reads the marker prefix from the settings row and loads the reference bounds, as Start does.
    void prepare();
    // Start: prepare(), then checks for a current case record and opens the port of the settings row.
    // Throws StartRefusal with the operator's text ("请选择病历", "通讯端口错误").
    void start();
    // Start on the given port instead of the settings row's (the receive command's --port).
    void startOnPort(const QString &port);
    // Stop: closes the port. An import in progress goes on.
    void stop();

    StagedImport &import() { return m_import; }
    ImportDriver &driver() { return m_driver; }
    SerialLink &link() { return m_link; }
    SerialControl &serialControl() { return m_control; }

private:
    void logOutcomes();
    void openLoggedPort(); // Start, with its outcome in the log

    DataStore &m_store;
    SqlResultStore m_resultStore;
    StagedImport m_import;
    ImportDriver m_driver;
    SerialLink m_link; // Comm1
    SerialControl m_control;
    QString m_port; // the port the next Start opens
};

} // namespace cbc
