#pragma once

#include "common/durablefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace cbc {

// Every file of the captures folder is written here: a capture counts as saved only when all its bytes
// are on the disk. A capture that cannot be written stays in memory and is tried again at
// saveHeld(), so that nothing received is lost while the operator frees space.
class CaptureWriter
{
public:
    // How a file is put on the disk; tests hand in one that fails.
    using FileWriter = std::function<void(const QString &path, const QByteArray &bytes)>;

    explicit CaptureWriter(QString folder, FileWriter writeFile = writeFileDurably);

    const QString &folder() const { return m_folder; }

    // Saves the bytes as a new capture and returns its path. When that fails the bytes are held and
    // the cbc::Error with the reason passes on.
    QString save(const QByteArray &bytes);
    // Writes the bytes under the given name in the folder, replacing a file of that name; nothing is
    // held on failure.
    QString write(const QString &fileName, const QByteArray &bytes);
    // Gives a file of the folder a new capture name; returns it.
    QString renameToCapture(const QString &path);

    // What the held captures came to: the paths saved now, and why the others still are not.
    struct HeldOutcome
    {
        QStringList saved;
        QString failure;
    };
    // Tries every held capture again, oldest first.
    HeldOutcome saveHeld();
    qsizetype heldCount() const { return m_held.size(); }

private:
    void requireFolder() const;
    QString newCapturePath() const;

    QString m_folder;
    FileWriter m_writeFile;
    QList<QByteArray> m_held;
};

} // namespace cbc
