#pragma once

#include "analyzer/bounds.h"
#include "analyzer/capturewriter.h"
#include "analyzer/pendingcapture.h"
#include "analyzer/resultstore.h"
#include "analyzer/transmission.h"
#include "analyzer/transmissioncut.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace cbc {

// The buffers through which the stages hand on their work.
struct StageBuffers
{
    QString receptionLog;   // Memo1: the reception log, one line per received chunk
    QString rbcText;        // Memo7: the RBC histogram text
    QString pltPart;        // Memo9: everything between the PLT marker and the WBC marker
    QString wbcPart;        // Memo10: everything after the WBC marker to the end of the transmission
    QStringList pltSection; // RichEdit3: the lines of the PLT result section
    QStringList pltLines;   // RichEdit1: the PLT result lines, each cut at its first backslash
    QStringList wbcSection; // RichEdit2: the lines of the WBC result section
    QStringList wbcLines;   // RichEdit4: the WBC result lines, each cut at its first backslash
    QStringList wbcValues;  // Memo11: sample id, date, then the values of catalogue positions 1-10
    QStringList pltValues;  // Memo12: two lines not used, then the values of positions 11-20
};

struct ImportSetup
{
    ResultStore *store = nullptr;
    QString markerPrefix;                      // the analyzer's block marker prefix
    QString capturesDir;                       // where transmissions that failed to import are saved
    std::function<QString()> currentRecordNo;  // the case record a new result set belongs to
    CaptureWriter::FileWriter writeCaptureFile = writeFileDurably; // how a capture reaches the disk
};

// The staged import of one analyzer transmission: the received text, the five stages and the buffers
// between them. A stage driver feeds it chunks and runs one stage a tick.
//
// What it guarantees: a result set is stored under the case record current at stage 0, on the
// result set that stage 0 created and on no other; it is stored whole or not at all. A transmission
// that cannot be imported ends the import, leaves nothing behind in the database and is saved, byte
// for byte, under the captures folder, and the operator is told.
//
// Signals are held back until publish(): a slot may open a modal box whose event loop delivers further
// chunks and ticks, so the import and its driver first settle their state.
class StagedImport : public QObject
{
    Q_OBJECT

public:
    explicit StagedImport(ImportSetup setup, QObject *parent = nullptr);

    // Logs a received chunk. Returns how many WBC markers it completes, also one that began in the
    // chunk before: each is a transmission to import.
    int receive(const QByteArray &chunk);

    // The newest transmission received has reached the end of its WBC result section (or there is
    // none to wait for).
    bool newestTransmissionComplete() const;

    // What was received after the transmission being imported (or at all, when none is) will never be
    // completed: the line was quiet for long. It is saved as a capture when it holds a block marker,
    // and forgotten.
    void setAsideUnfinished();

    // Runs stage 0 to 4. When the transmission cannot be imported the import ends (the operator is told
    // through importFailed) and the stage's cbc::Error passes on.
    void runStage(int stage);
    // As runStage, but a stage that meets a database locked by another connection leaves the import as
    // it was and returns false, so that the stage can be run again later.
    bool tryStage(int stage);
    // Ends the import under way as failed, for the reason given (a lock that did not go).
    void giveUp(const QString &reason);
    // The database's text of the last lock that tryStage met.
    const QString &lastLockText() const { return m_lastLockText; }
    // Emits what the last calls held back.
    void publish();

    // The stages. Each throws cbc::Error when the transmission cannot be imported; runStage() ends
    // the import before passing it on.
    void cutTransmission();     // stage 0: blocks, result set, result lines
    void splitPltSection();     // the PLT result section into lines cut at the backslash
    void splitWbcSection();     // the same for the WBC result section
    void removeBlankPltLines(); // stage 1
    void removeBlankWbcLines(); // stage 2
    void extractValues();       // stage 3: sample id, date and values by line position
    void storeResultSet();      // stage 4: the row's sample id and date, the 20 flagged items

    // Loads the 40 bound texts from the reference-range rows by code, and the ranges by sex and age.
    void loadBounds();
    const ReferenceBounds &bounds() const { return m_bounds; }
    void setMarkerPrefix(const QString &prefix);

    // At start-up, before any import: what an import left in the captures folder when the process died
    // is put right (see pendingcapture::recover). One message per sample for the operator.
    QStringList recoverInterruptedImports();

    // Tries again to save the captures that could not be written (they are in memory); true when
    // none is left. Each later import does so too.
    bool saveHeldCaptures();
    // Why captures are still only in memory, for the operator; empty when none is.
    QString heldCapturesText() const;

    const StageBuffers &buffers() const { return m_buffers; }
    const ReceivedText &received() const { return m_received; }
    // A transmission is cut and its result set not yet stored.
    bool isImporting() const { return m_cut.has_value(); }
    std::optional<qint64> pendingResultSetId() const;

signals:
    void resultSetStored(const cbc::ResultSet &resultSet);
    void captureSaved(const QString &path);
    // The sample was not imported; the message says why and names the capture, for the operator.
    void importFailed(const QString &message);
    // Text in front of the imported transmission held another one (incomplete, or superseded by a
    // newer one before stage 0 ran); it was saved as a capture. For the operator.
    void earlierTransmissionSaved(const QString &message);
    // A capture that could not be written before has been saved now; the message names it. For the
    // operator.
    void heldCaptureSaved(const QString &message);

private:
    // The stretch of the received text that the running import took: [start, end).
    struct Cut
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    void runStageWork(int stage);
    void clearStageBuffers();
    void dropStaleText();
    void importEarlierTransmissions();
    void takeTransmission(const MarkerList &markers, qsizetype index);
    void checkOneSample() const;
    void endFailedImport(const QString &reason, qsizetype dropTo, bool clearLog);
    QString captureNote(qsizetype from, qsizetype to);
    QString failedImportNote(qsizetype from, qsizetype to, bool rowLeft);
    void writePendingFile(qint64 resultSetId, const QByteArray &bytes);
    void discardPendingFile();
    ResultStore &store() const;
    void later(std::function<void()> emission);

    ImportSetup m_setup;
    CaptureWriter m_captures;
    PendingSession m_pendingSession;
    QString m_heldFailure; // why the held captures could not be saved at the last try
    BlockMarkers m_markers;
    ReferenceBounds m_bounds;
    QList<ReferenceRange> m_ranges; // by sex and age, loaded with the bounds
    StageBuffers m_buffers;
    ReceivedText m_received;
    std::optional<Cut> m_cut;
    std::optional<ResultSet> m_resultSet; // the row stage 0 created, until stage 4 completes it
    QString m_pendingPath;                // its pending file, while there is one
    QString m_lastLockText;
    QList<std::function<void()>> m_held;
};

} // namespace cbc
