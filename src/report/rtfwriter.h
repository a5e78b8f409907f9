#pragma once

#include "report/preparedreport.h"

#include <QByteArray>

namespace cbc {

// An RTF document that lays out a prepared report as it stands on paper: each text and picture in a
// frame anchored to the page, each line, rectangle and shade a shape anchored to the page. Pictures
// are embedded as PNG, text as Unicode escapes, so the file is plain ASCII.
QByteArray rtfDocument(const PreparedReport &report);

} // namespace cbc
