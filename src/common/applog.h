#pragma once

#include <QDate>
#include <QString>

namespace cbc::applog {

// The program's lasting log: one line per event in log/cbcdesk-YYYYMMDD.log of the data folder, and
// in the systemd journal when the process runs under it. What goes here: errors, start and stop, the
// port opened and closed, every import's outcome, backups and refused actions. Never a password or a
// patient's value: a patient is named by the case record's number only.

enum class Level { Info, Warning, Error };

// Daily files are kept this many days.
inline constexpr int keptDays = 90;

// From here on lines go to `logDir` (log/ of the data folder, made when the first line is written,
// only when the data folder itself exists). Daily files older than keptDays are removed.
void open(const QString &logDir);
// Lines go to the journal only again (tests; a data folder given up).
void close();
QString currentDir();

void write(Level level, const QString &text);
inline void info(const QString &text) { write(Level::Info, text); }
inline void warning(const QString &text) { write(Level::Warning, text); }
inline void error(const QString &text) { write(Level::Error, text); }

// The reception log of the day, beside the daily log: every chunk from the analyzer as one line,
// as the window's reception log shows it.
void reception(const QString &line);

QString dailyFileName(const QDate &day);     // cbcdesk-YYYYMMDD.log
QString receptionFileName(const QDate &day); // reception-YYYYMMDD.log
// Removes the daily and reception files of `logDir` dated before today - days + 1; other files stay.
void removeOldFiles(const QString &logDir, const QDate &today, int days = keptDays);

} // namespace cbc::applog
