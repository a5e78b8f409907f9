#pragma once

#include <QString>

class QFileDevice;

namespace cbc {

// The operator reads why a file failed in Chinese. The system gives its reasons in English ("Is a
// directory"); the common ones are put into Chinese here, in one place, and any other reason is shown
// as the system gave it.

// The reason for a C library error number.
QString systemErrorText(int error);
// The reason a QFile or QSaveFile gave for its last failure.
QString fileErrorText(const QFileDevice &file);
// A reason the system or Qt gave as text (QImageWriter::errorString(), a QFile's errorString()).
QString fileReasonText(const QString &reason);

} // namespace cbc
