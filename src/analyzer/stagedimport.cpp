#include "analyzer/stagedimport.h"

#include "analyzer/catalogue.h"
#include "analyzer/flagging.h"
#include "analyzer/texthelpers.h"
#include "common/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

using namespace Qt::StringLiterals;

namespace cbc {

namespace {

// The last occurrence of marker that ends at or before position limit; -1 when there is none.
qsizetype lastMarkerBefore(const QString &text, const QString &marker, qsizetype limit)
{
    const qsizetype from = limit - marker.size();
    return from < 0 ? -1 : text.lastIndexOf(marker, from);
}

// How many characters at the end of text, after position from, begin marker: the next
// transmission may have begun to arrive.
qsizetype partialMarkerAtEnd(const QString &text, const QString &marker, qsizetype from)
{
    for (qsizetype k = qMin(marker.size() - 1, text.size() - from); k > 0; --k) {
        if (QStringView(text).right(k) == QStringView(marker).left(k))
            return k;
    }
    return 0;
}

// The result section of a PLT or WBC part: from the first "KRZ" to the first "E:" after it.
std::optional<QStringView> resultSection(QStringView part)
{
    const qsizetype blockEnd = part.indexOf(kBlockEnd);
    if (blockEnd < 0)
        return std::nullopt;
    const qsizetype start = blockEnd + kBlockEnd.size();
    const qsizetype end = part.indexOf(kSectionEnd, start);
    if (end < 0)
        return std::nullopt;
    return part.mid(start, end - start);
}

void splitSection(const QString &part, QStringList &section, QStringList &lines)
{
    if (const std::optional<QStringView> text = resultSection(part))
        section = splitLines(*text);
    lines.clear();
    for (const QString &line : std::as_const(section)) {
        if (!isBlank(line))
            lines << GetBefore(u"\\"_s, line);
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
    QStringList values{sample[1], GetAfter(u"Data:"_s, lines.value(1))};
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = splitCommaText(lines[i]);
        values << (fields.size() >= 2 ? fields[1] : lines[i]);
    }
    return values;
}

QString blockEndMissing(const QString &block)
{
    return u"传输不完整：%1 数据块缺少结束标记 KRZ"_s.arg(block);
}

QString sectionEndMissing(const QString &section)
{
    return u"传输不完整：%1 结果段缺少结束标记 E:"_s.arg(section);
}

} // namespace

StagedImport::StagedImport(ImportSetup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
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

bool StagedImport::receive(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return false;
    const qsizetype before = m_received.append(chunk);
    const QString &text = m_received.text();
    m_buffers.receptionLog += QStringView(text).mid(before);
    m_buffers.receptionLog += u"\r\n"_s;

    // Search from where a marker that ends in this chunk could have begun.
    const qsizetype from = qMax<qsizetype>(0, before - (m_markers.wbc.size() - 1));
    const qsizetype marker = text.indexOf(m_markers.wbc, from);
    if (marker < 0)
        return false;
    m_triggerAt = marker;
    return true;
}

void StagedImport::restart()
{
    if (!m_cut)
        return;
    // Keep the marker that triggered: it belongs to the new transmission.
    endFailedImport(u"导入完成前收到了新的传输"_s, qMin(m_cut->end, m_triggerAt), false);
}

void StagedImport::runStage(int stage)
{
    try {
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
    } catch (const Error &error) {
        endFailedImport(error.text(), m_cut ? m_cut->end : m_received.size(), true);
        throw;
    }
}

void StagedImport::clearStageBuffers()
{
    StageBuffers cleared;
    cleared.receptionLog = std::move(m_buffers.receptionLog);
    m_buffers = std::move(cleared);
}

void StagedImport::locateTransmission()
{
    const QString &text = m_received.text();
    // The transmission that ends with the newest WBC marker, up to where the next one begins.
    const qsizetype wbc = text.lastIndexOf(m_markers.wbc);
    if (wbc < 0) {
        m_cut = Cut{0, text.size()};
        throw Error(u"传输不完整：没有 WBC 数据块"_s);
    }
    qsizetype end = text.indexOf(m_markers.rbc, wbc + m_markers.wbc.size());
    if (end < 0)
        end = text.size() - partialMarkerAtEnd(text, m_markers.rbc, wbc + m_markers.wbc.size());
    m_cut = Cut{0, end};
    const qsizetype plt = lastMarkerBefore(text, m_markers.plt, wbc);
    const qsizetype rbc = plt < 0 ? -1 : lastMarkerBefore(text, m_markers.rbc, plt);
    if (rbc < 0)
        throw Error(u"传输不完整：WBC 数据块前缺少 RBC 或 PLT 数据块"_s);

    // Text in front that holds a marker is an earlier transmission: incomplete, or overtaken by this
    // one before stage 0 ran. It is not imported, but it is kept.
    const QStringView front = QStringView(text).left(rbc);
    if (front.contains(m_markers.rbc) || front.contains(m_markers.plt) || front.contains(m_markers.wbc)) {
        const QString note = u"一段较早的传输未导入"_s + captureNote(0, rbc);
        later([this, note] { emit earlierTransmissionSaved(note); });
    }
    m_cut->start = rbc;

    const QStringView view(text);
    const qsizetype rbcData = rbc + m_markers.rbc.size();
    const qsizetype pltData = plt + m_markers.plt.size();
    const qsizetype wbcData = wbc + m_markers.wbc.size();
    const QStringView rbcPart = view.mid(rbcData, plt - rbcData);
    m_buffers.pltPart = view.mid(pltData, wbc - pltData).toString();
    m_buffers.wbcPart = view.mid(wbcData, end - wbcData).toString();
    const qsizetype rbcEnd = rbcPart.indexOf(kBlockEnd);
    if (rbcEnd < 0)
        throw Error(blockEndMissing(u"RBC"_s));
    m_buffers.rbcText = rbcPart.left(rbcEnd).toString();
}

void StagedImport::cutTransmission()
{
    // Run again on the same transmission: the row of the first run goes, the text is cut afresh.
    if (m_resultSet) {
        store().removeResultSet(m_resultSet->id);
        m_resultSet.reset();
    }
    m_cut.reset();
    clearStageBuffers();
    locateTransmission();

    const qsizetype pltEnd = m_buffers.pltPart.indexOf(kBlockEnd);
    if (pltEnd < 0)
        throw Error(blockEndMissing(u"PLT"_s));
    const qsizetype wbcEnd = m_buffers.wbcPart.indexOf(kBlockEnd);
    if (wbcEnd < 0)
        throw Error(blockEndMissing(u"WBC"_s));
    if (!resultSection(m_buffers.pltPart))
        throw Error(sectionEndMissing(u"PLT"_s));
    if (!resultSection(m_buffers.wbcPart))
        throw Error(sectionEndMissing(u"WBC"_s));
    splitPltSection();
    splitWbcSection();

    const QString recordNo = m_setup.currentRecordNo ? m_setup.currentRecordNo() : QString();
    if (recordNo.isEmpty())
        throw Error(u"请选择病历"_s);
    ResultSet resultSet;
    resultSet.recordNo = recordNo;
    resultSet.rbc = m_buffers.rbcText;
    resultSet.plt = m_buffers.pltPart.left(pltEnd);
    resultSet.wbc = m_buffers.wbcPart.left(wbcEnd);
    resultSet.id = store().insertResultSet(recordNo, resultSet.rbc, resultSet.plt, resultSet.wbc);
    m_resultSet = std::move(resultSet);
}

void StagedImport::splitPltSection()
{
    splitSection(m_buffers.pltPart, m_buffers.pltSection, m_buffers.pltLines);
}

void StagedImport::splitWbcSection()
{
    splitSection(m_buffers.wbcPart, m_buffers.wbcSection, m_buffers.wbcLines);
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
    for (int k = 0; k < kCatalogueSize; ++k) {
        const CatalogueEntry &entry = catalogue()[size_t(k)];
        // Positions 1-10 come from lines 2-11 of the WBC values, 11-20 from those of the PLT values.
        const QString value = k < 10 ? m_buffers.wbcValues.value(k + 2) : m_buffers.pltValues.value(k - 10 + 2);
        resultSet.items.append({entry.code, entry.name, value, flagFor(value, m_bounds.lower(k), m_bounds.upper(k)),
                                entry.unit, entry.range});
    }
    store().completeResultSet(resultSet.id, resultSet.sampleId, resultSet.date, resultSet.items);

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
    m_bounds.load(store().boundRows());
}

void StagedImport::endFailedImport(const QString &reason, qsizetype dropTo, bool clearLog)
{
    QString message = u"样本未导入：%1"_s.arg(reason);
    if (m_resultSet) {
        try {
            store().removeResultSet(m_resultSet->id);
        } catch (const Error &error) {
            message += u"\n未完成的结果记录 %1 无法删除：%2"_s.arg(m_resultSet->id).arg(error.text());
        }
        m_resultSet.reset();
    }
    message += captureNote(m_cut ? m_cut->start : 0, dropTo);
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
        const QString path = saveCapture(bytes);
        later([this, path] { emit captureSaved(path); });
        return u"\n接收的数据已保存到：%1"_s.arg(QDir::toNativeSeparators(path));
    } catch (const Error &error) {
        return u"\n接收的数据无法保存：%1"_s.arg(error.text());
    }
}

QString StagedImport::saveCapture(const QByteArray &bytes) const
{
    if (m_setup.capturesDir.isEmpty())
        throw Error(u"没有保存原始数据的文件夹"_s);
    const QDir dir(m_setup.capturesDir);
    if (!dir.mkpath(u"."_s))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(dir.absolutePath())));
    // The name says when the transmission was given up.
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    QString path = dir.filePath(stamp + u".bin"_s);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(u"%1-%2.bin"_s.arg(stamp).arg(n));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(u"%1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

} // namespace cbc
