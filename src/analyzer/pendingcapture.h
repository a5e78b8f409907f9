#pragma once

#include "analyzer/capturewriter.h"
#include "analyzer/resultstore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLockFile;

namespace cbc {

// The pending files of this process. A pending file holds a transmission's bytes, put on the disk under
// the name of its result set before stage 0's row is committed, and removed once stage 4 has stored the
// result set: one found by a later start means the process died in between. Its name carries a token of
// the process, whose lock file in the captures folder tells that later start whether the process is
// still alive (two workstations may share one folder and one database).
class PendingSession
{
public:
    explicit PendingSession(QString capturesDir);
    ~PendingSession();
    PendingSession(const PendingSession &) = delete;
    PendingSession &operator=(const PendingSession &) = delete;

    // The pending file name of a result set; the first call takes the process's lock. Empty when the
    // lock cannot be had (a full disk): then the import goes on without a pending file.
    QString fileName(qint64 resultSetId);

private:
    QString m_capturesDir;
    QString m_token;
    std::unique_ptr<QLockFile> m_lock;
};

namespace pendingcapture {

// pending-<token>-<id>.bin
QString fileName(const QString &token, qint64 resultSetId);
// The result set a file name of the captures folder is pending for.
std::optional<qint64> resultSetOf(const QString &fileName);

// The start-up recovery, for each pending file of a process that is no longer alive: the result set's
// row is removed when it has no items and the file becomes an ordinary capture; a result set that
// stage 4 stored is left as it is and only its file goes. Returns one message per sample for the
// operator. A file whose row cannot be checked (the database is locked) stays for the next start, and
// the message says so.
QStringList recover(CaptureWriter &writer, ResultStore &store);

} // namespace pendingcapture

} // namespace cbc
