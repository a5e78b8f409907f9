/*
 * Writes captures into one folder through the FileWriter it was given, naming each file from the
 * current time. save() and saveHeld() share m_held: a failed save appends its bytes there, and
 * saveHeld() empties it in order until the first failure. write() and renameToCapture() never add
 * to it.
 */
#include "analyzer/capturewriter.h"

#include "common/error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

using namespace Qt::StringLiterals;

namespace cbc {

CaptureWriter::CaptureWriter(QString folder, FileWriter writeFile)
    : m_folder(std::move(folder))
    , m_writeFile(std::move(writeFile))
{
}

void CaptureWriter::requireFolder() const
{
    if (m_folder.isEmpty())
        throw Error(u"没有保存原始数据的文件夹"_s);
    // mkpath also returns true when the folder already exists, so this check runs before every
    // write.
    if (!QDir(m_folder).mkpath(u"."_s))
        throw Error(u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(m_folder)));
}

// The name says when the transmission was given up.
QString CaptureWriter::newCapturePath() const
{
    const QDir dir(m_folder);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    QString path = dir.filePath(stamp + u".bin"_s);
    // Two captures in the same millisecond become stamp.bin and stamp-2.bin, then stamp-3.bin,
    // until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(u"%1-%2.bin"_s.arg(stamp).arg(n));
    return path;
}

QString CaptureWriter::save(const QByteArray &bytes)
{
    // This check is outside the try, so with no folder set the bytes are not held.
    if (m_folder.isEmpty())
        throw Error(u"没有保存原始数据的文件夹"_s);
    try {
        requireFolder();
        const QString path = newCapturePath();
        m_writeFile(path, bytes);
        return path;
    } catch (const Error &) {
        m_held.append(bytes);
        throw;
    }
}

QString CaptureWriter::write(const QString &fileName, const QByteArray &bytes)
{
    requireFolder();
    const QString path = QDir(m_folder).filePath(fileName);
    m_writeFile(path, bytes);
    return path;
}

QString CaptureWriter::renameToCapture(const QString &path)
{
    const QString capture = newCapturePath();
    renameDurably(path, capture);
    return capture;
}

CaptureWriter::HeldOutcome CaptureWriter::saveHeld()
{
    HeldOutcome outcome;
    while (!m_held.isEmpty()) {
        try {
            requireFolder();
            const QString path = newCapturePath();
            m_writeFile(path, m_held.first());
            // A capture leaves the list only after its write succeeded; on failure the loop stops,
            // and that capture and all later ones stay held for the next call.
            m_held.removeFirst();
            outcome.saved << path;
        } catch (const Error &error) {
            outcome.failure = error.text();
            break;
        }
    }
    return outcome;
}

} // namespace cbc
