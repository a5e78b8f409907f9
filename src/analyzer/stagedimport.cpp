#include "analyzer/stagedimport.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"
#include "analyzer/pendingcapture.h"
#include "analyzer/receivedbound.h"
#include "analyzer/texthelpers.h"
#include "analyzer/transmissioncut.h"
#include "common/databasebusy.h"
#include "common/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The lines of a PLT or WBC part's result section, and those lines cut at their first backslash. Where
// the part has no result section, the section keeps its lines.
void splitSection(const QString &part, const QString &block, QStringList &section, QStringList &lines)
{
    try {
        const BlockSplit split = splitBlock(part, block);
        section = splitLines(QStringView(part).mid(split.sectionStart, split.sectionEnd - split.sectionStart));
    } catch (const Error &) {
    }
    lines.clear();
    for (const QString &line : std::as_const(section)) {
        if (!isBlank(line))
            lines << textBefore(u"\\"_s, line);
    }
}

QStringList withoutBlankLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!isBlank(line))
            kept << line;
    }
    return kept;
}

// A value list: the sample id (second field of line 0), the text after "Data:" of line 1, then the
// second field of every further line, or the whole line when it has fewer than two fields.
QStringList valueList(const QStringList &lines, const QString &section)
{
    const QStringList sample = splitCommaText(lines.value(0));
    if (sample.size() < 2)
        throw Error(u"%1 结果段没有可读的样本号"_s.arg(section));
    QStringList values{sample[1], textAfter(u"Data:"_s, lines.value(1))};
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = splitCommaText(lines[i]);
        values << (fields.size() >= 2 ? fields[1] : lines[i]);
    }
    return values;
}

} // namespace

StagedImport::StagedImport(ImportSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_captures(m_setup.capturesDir, m_setup.writeCaptureFile)
    , m_pendingSession(m_setup.capturesDir)
    , m_markers(m_setup.markerPrefix)
{
}

void StagedImport::setMarkerPrefix(const QString &prefix)
{
    m_setup.markerPrefix = prefix;
    m_markers = BlockMarkers(prefix);
}

std::optional<qint64> StagedImport::pendingResultSetId() const
{
    if (!m_resultSet)
        return std::nullopt;
    return m_resultSet->id;
}

ResultStore &StagedImport::store() const
{
    if (!m_setup.store)
        throw Error(u"数据库未打开"_s);
    return *m_setup.store;
}

void StagedImport::later(std::function<void()> emission)
{
    m_held.append(std::move(emission));
}

void StagedImport::publish()
{
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &emission : held)
        emission();
}

int StagedImport::receive(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return 0;
    const qsizetype before = m_received.append(chunk);
    const QString &text = m_received.text();
    m_buffers.receptionLog += QStringView(text).mid(before);
    m_buffers.receptionLog += u"\r\n"_s;

    // Search from where a marker that ends in this chunk could have begun.
    int completed = 0;
    for (qsizetype at = text.indexOf(m_markers.wbc, qMax<qsizetype>(0, before - (m_markers.wbc.size() - 1))); at >= 0;
         at = text.indexOf(m_markers.wbc, at + m_markers.wbc.size()))
        ++completed;
    dropStaleText();
    return completed;
}

// What no transmission needs any more is saved and forgotten: a line that sends noise all day holds
// no more than a megabyte or two in memory. The transmission an import has cut stays untouched.
void StagedImport::dropStaleText()
{
    if (m_cut)
        return;
    const qsizetype end = staleTextEnd(m_received.text(), m_markers);
    if (end <= 0)
        return;
    const bool heldMarkers = !MarkerList(QStringView(m_received.text()).left(end), m_markers).all().isEmpty();
    const QString note = captureNote(0, end);
    if (heldMarkers)
        later([this, note = u"一段较早的传输未导入"_s + note] { emit earlierTransmissionSaved(note); });
    m_received.dropFront(end);
    // The log keeps its lines of about what is still held.
    QString &log = m_buffers.receptionLog;
    if (const qsizetype excess = log.size() - 2 * m_received.size(); excess > 0) {
        const qsizetype lineEnd = log.indexOf(u"\r\n"_s, excess);
        log.remove(0, lineEnd < 0 ? log.size() : lineEnd + 2);
    }
}

bool StagedImport::newestTransmissionComplete() const
{
    const QString &text = m_received.text();
    const qsizetype wbc = text.lastIndexOf(m_markers.wbc);
    if (wbc < 0)
        return true;
    try {
        splitBlock(QStringView(text).mid(wbc + m_markers.wbc.size()), u"WBC"_s);
        return true;
    } catch (const Error &) {
        return false;
    }
}

void StagedImport::setAsideUnfinished()
{
    // The transmission an import has cut stays; what came after it goes.
    const qsizetype from = m_cut ? m_cut->end : 0;
    if (from >= m_received.size())
        return;
    const MarkerList markers(QStringView(m_received.text()).mid(from), m_markers);
    if (!markers.all().isEmpty()) {
        const QString note = u"一段没有传完的传输未导入"_s + captureNote(from, m_received.size());
        later([this, note] { emit earlierTransmissionSaved(note); });
    }
    m_received.truncate(from);
}

void StagedImport::runStageWork(int stage)
{
    if (stage == 0) {
        cutTransmission();
        return;
    }
    // Stages 1 to 4 work only on a transmission that stage 0 took up.
    if (!m_resultSet)
        return;
    switch (stage) {
    case 1: removeBlankPltLines(); break;
    case 2: removeBlankWbcLines(); break;
    case 3: extractValues(); break;
    case 4: storeResultSet(); break;
    default: break;
    }
}

void StagedImport::runStage(int stage)
{
    try {
        runStageWork(stage);
    } catch (const Error &error) {
        giveUp(error.text());
        throw;
    }
}

bool StagedImport::tryStage(int stage)
{
    try {
        runStageWork(stage);
        return true;
    } catch (const DatabaseBusy &error) {
        m_lastLockText = error.text();
        return false;
    } catch (const Error &error) {
        giveUp(error.text());
        throw;
    }
}

void StagedImport::giveUp(const QString &reason)
{
    endFailedImport(reason, m_cut ? m_cut->end : m_received.size(), true);
}

void StagedImport::clearStageBuffers()
{
    StageBuffers cleared;
    cleared.receptionLog = std::move(m_buffers.receptionLog);
    m_buffers = std::move(cleared);
}

// Every transmission in front of the newest one reached its end long ago: it is imported at once, all
// five stages, oldest first, so that none is lost when transmissions come back to back.
void StagedImport::importEarlierTransmissions()
{
    for (;;) {
        const MarkerList markers(m_received.text(), m_markers);
        const QList<qsizetype> wbc = markers.wbcMarkers();
        if (wbc.size() < 2)
            return;
        const qsizetype end = markers.endAfter(wbc.first());
        try {
            takeTransmission(markers, wbc.first());
            removeBlankPltLines();
            removeBlankWbcLines();
            extractValues();
            storeResultSet();
        } catch (const DatabaseBusy &) {
            throw; // the whole stage runs again later
        } catch (const Error &error) {
            endFailedImport(error.text(), end, false);
        }
    }
}

// Cuts the transmission that ends with the WBC marker at `index` into the stage buffers and inserts its
// result set's row.
void StagedImport::takeTransmission(const MarkerList &markers, qsizetype index)
{
    m_cut = Cut{0, markers.endAfter(index)};
    const TransmissionCut cut = markers.cutAt(index);
    // Text in front that holds a marker is an earlier transmission that never reached its end: it is not
    // imported, but it is kept.
    if (markers.anyBetween(0, cut.start)) {
        const QString note = u"一段较早的传输未导入"_s + captureNote(0, cut.start);
        later([this, note] { emit earlierTransmissionSaved(note); });
    }
    m_cut->start = cut.start;

    const QStringView text(m_received.text());
    const qsizetype rbcData = cut.start + m_markers.rbc.size();
    const qsizetype pltData = cut.plt + m_markers.plt.size();
    const qsizetype wbcData = cut.wbc + m_markers.wbc.size();
    m_buffers.rbcText = rbcHistogram(text.mid(rbcData, cut.plt - rbcData)).toString();
    m_buffers.pltPart = text.mid(pltData, cut.wbc - pltData).toString();
    m_buffers.wbcPart = text.mid(wbcData, cut.end - wbcData).toString();
    const BlockSplit plt = splitBlock(m_buffers.pltPart, u"PLT"_s);
    const BlockSplit wbc = splitBlock(m_buffers.wbcPart, u"WBC"_s);
    splitPltSection();
    splitWbcSection();
    checkOneSample();

    const QString recordNo = m_setup.currentRecordNo ? m_setup.currentRecordNo() : QString();
    if (recordNo.isEmpty())
        throw Error(u"请选择病历"_s);
    ResultSet resultSet;
    resultSet.recordNo = recordNo;
    resultSet.rbc = m_buffers.rbcText;
    resultSet.plt = m_buffers.pltPart.left(plt.dataEnd);
    resultSet.wbc = m_buffers.wbcPart.left(wbc.dataEnd);
    // The transmission is on the disk before its row is: a crash from here on loses no sample.
    const QByteArray transmission = m_received.bytes(m_cut->start, m_cut->end);
    try {
        resultSet.id = store().insertResultSetNoting(recordNo, resultSet.rbc, resultSet.plt, resultSet.wbc,
                                                     [&](qint64 id) { writePendingFile(id, transmission); });
    } catch (const Error &) {
        discardPendingFile();
        throw;
    }
    m_resultSet = std::move(resultSet);
}

// Both result sections carry the sample line and the date line: where they differ, the PLT section
// belongs to another transmission. A sample line without a readable identifier is left to stage 3.
void StagedImport::checkOneSample() const
{
    const QStringList plt = withoutBlankLines(m_buffers.pltLines).mid(0, 2);
    const QStringList wbc = withoutBlankLines(m_buffers.wbcLines).mid(0, 2);
    const QStringList pltId = splitCommaText(plt.value(0));
    const QStringList wbcId = splitCommaText(wbc.value(0));
    const bool idsDiffer = pltId.size() >= 2 && wbcId.size() >= 2 && pltId[1] != wbcId[1];
    if (idsDiffer || textAfter(u"Data:"_s, plt.value(1)) != textAfter(u"Data:"_s, wbc.value(1)))
        throw Error(u"传输不完整：PLT 结果段与 WBC 结果段的样本号或日期不同，不属于同一次传输"_s);
}

void StagedImport::cutTransmission()
{
    saveHeldCaptures();
    // Run again on the same transmission: the row of the first run goes, the text is cut afresh.
    if (m_resultSet) {
        store().removeResultSet(m_resultSet->id);
        m_resultSet.reset();
        discardPendingFile();
    }
    m_cut.reset();
    clearStageBuffers();
    importEarlierTransmissions();

    const MarkerList markers(m_received.text(), m_markers);
    const QList<qsizetype> wbc = markers.wbcMarkers();
    if (wbc.isEmpty()) {
        m_cut = Cut{0, m_received.size()};
        throw Error(u"传输不完整：没有 WBC 数据块"_s);
    }
    takeTransmission(markers, wbc.last());
}

void StagedImport::splitPltSection()
{
    splitSection(m_buffers.pltPart, u"PLT"_s, m_buffers.pltSection, m_buffers.pltLines);
}

void StagedImport::splitWbcSection()
{
    splitSection(m_buffers.wbcPart, u"WBC"_s, m_buffers.wbcSection, m_buffers.wbcLines);
}

void StagedImport::removeBlankPltLines()
{
    m_buffers.pltLines = withoutBlankLines(m_buffers.pltLines);
}

void StagedImport::removeBlankWbcLines()
{
    m_buffers.wbcLines = withoutBlankLines(m_buffers.wbcLines);
}

void StagedImport::extractValues()
{
    m_buffers.wbcValues.clear();
    m_buffers.wbcValues = valueList(m_buffers.wbcLines, u"WBC"_s);
    m_buffers.pltValues.clear();
    m_buffers.pltValues = valueList(m_buffers.pltLines, u"PLT"_s);
}

void StagedImport::storeResultSet()
{
    if (!m_resultSet || !m_cut)
        throw Error(u"没有正在导入的样本"_s);
    ResultSet resultSet = *m_resultSet;
    resultSet.sampleId = m_buffers.wbcValues.value(0);
    resultSet.date = m_buffers.wbcValues.value(1);
    const Patient patient = store().patientOf(resultSet.recordNo);
    for (int k = 0; k < kCatalogueSize; ++k) {
        const CatalogueEntry &entry = catalogue()[size_t(k)];
        // Positions 1-10 come from lines 2-11 of the WBC values, 11-20 from those of the PLT values.
        const QString value = k < 10 ? m_buffers.wbcValues.value(k + 2) : m_buffers.pltValues.value(k - 10 + 2);
        const JudgingBounds bounds = judgingBounds(m_bounds, m_ranges, k, patient);
        resultSet.items.append({entry.code, entry.name, value, judgedFlag(value, bounds), entry.unit, bounds.rangeText});
    }
    const SampleDestination destination =
        store().completeSample(resultSet.id, resultSet.sampleId, resultSet.date, resultSet.items);
    if (!destination.controlLot.isEmpty()) {
        resultSet.recordNo.clear();
        resultSet.controlLot = destination.controlLot;
    }
    resultSet.note = destination.note;
    discardPendingFile();

    m_received.dropFront(m_cut->end);
    m_cut.reset();
    m_resultSet.reset();
    m_buffers.receptionLog.clear();
    m_buffers.rbcText.clear();
    m_buffers.pltPart.clear();
    m_buffers.wbcPart.clear();
    m_buffers.wbcValues.clear();
    m_buffers.pltValues.clear();
    later([this, resultSet] { emit resultSetStored(resultSet); });
}

void StagedImport::loadBounds()
{
    m_bounds.loadByCode(store().boundRows());
    m_ranges = store().referenceRanges();
}

void StagedImport::endFailedImport(const QString &reason, qsizetype dropTo, bool clearLog)
{
    QString message = u"样本未导入：%1"_s.arg(reason);
    bool rowLeft = false;
    if (m_resultSet) {
        try {
            store().removeResultSet(m_resultSet->id);
        } catch (const Error &error) {
            message += u"\n未完成的结果记录 %1 无法删除：%2"_s.arg(m_resultSet->id).arg(error.text());
            rowLeft = true;
        }
        m_resultSet.reset();
    }
    message += failedImportNote(m_cut ? m_cut->start : 0, dropTo, rowLeft);
    m_received.dropFront(dropTo);
    m_cut.reset();
    clearStageBuffers();
    if (clearLog)
        m_buffers.receptionLog.clear();
    later([this, message] { emit importFailed(message); });
}

QString StagedImport::captureNote(qsizetype from, qsizetype to)
{
    const QByteArray bytes = m_received.bytes(from, to);
    if (bytes.isEmpty())
        return QString();
    try {
        const QString path = m_captures.save(bytes);
        later([this, path] { emit captureSaved(path); });
        return u"\n接收的数据已保存到：%1"_s.arg(QDir::toNativeSeparators(path));
    } catch (const Error &error) {
        m_heldFailure = error.text();
        if (m_captures.heldCount() == 0)
            return u"\n接收的数据无法保存：%1"_s.arg(error.text());
        return u"\n接收的数据无法保存：%1\n数据暂存在内存中，下次导入时和退出前将再次保存"_s.arg(error.text());
    }
}

// The transmission of a failed import: its pending file becomes the capture. Where the row could not be
// removed the pending file stays as it is, so that the start-up recovery removes the row.
QString StagedImport::failedImportNote(qsizetype from, qsizetype to, bool rowLeft)
{
    if (m_pendingPath.isEmpty())
        return captureNote(from, to);
    const QString pending = std::exchange(m_pendingPath, QString());
    if (!rowLeft) {
        try {
            const QString path = m_captures.renameToCapture(pending);
            later([this, path] { emit captureSaved(path); });
            return u"\n接收的数据已保存到：%1"_s.arg(QDir::toNativeSeparators(path));
        } catch (const Error &) {
        }
    }
    return u"\n接收的数据保存在：%1\n下次启动时将删除未完成的结果记录，并把它转为普通的原始数据文件"_s.arg(
        QDir::toNativeSeparators(pending));
}

void StagedImport::writePendingFile(qint64 resultSetId, const QByteArray &bytes)
{
    m_pendingPath.clear();
    if (m_captures.folder().isEmpty())
        return;
    const QString name = m_pendingSession.fileName(resultSetId);
    if (name.isEmpty())
        return;
    try {
        m_pendingPath = m_captures.write(name, bytes);
    } catch (const Error &) {
        // The import goes on: the bytes are in memory, and a failure saves them as any capture.
    }
}

void StagedImport::discardPendingFile()
{
    const QString pending = std::exchange(m_pendingPath, QString());
    if (pending.isEmpty())
        return;
    try {
        removeDurably(pending);
    } catch (const Error &) {
        // Left behind, the start-up recovery finds the result set stored and removes the file.
    }
}

QStringList StagedImport::recoverInterruptedImports()
{
    return pendingcapture::recover(m_captures, store());
}

bool StagedImport::saveHeldCaptures()
{
    if (m_captures.heldCount() == 0)
        return true;
    const CaptureWriter::HeldOutcome outcome = m_captures.saveHeld();
    for (const QString &path : outcome.saved) {
        later([this, path] { emit heldCaptureSaved(u"此前无法保存的接收数据已保存到：%1"_s.arg(QDir::toNativeSeparators(path))); });
    }
    m_heldFailure = outcome.failure;
    return m_captures.heldCount() == 0;
}

QString StagedImport::heldCapturesText() const
{
    if (m_captures.heldCount() == 0)
        return QString();
    return u"有 %1 段接收的数据仍无法保存：%2"_s.arg(m_captures.heldCount()).arg(m_heldFailure);
}

} // namespace cbc
