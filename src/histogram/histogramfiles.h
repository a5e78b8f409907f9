#pragma once

#include "histogram/histogramtext.h"

namespace cbc {

class DataFolder;

// Writes the text as one byte per character (its Latin-1 code; a character above 255 becomes '?'),
// no byte-order mark, no line break added. The file is replaced whole through the durable writer: a
// failed write leaves the file as it was. Throws cbc::Error with the path and the system's reason,
// e.g. when the folder is missing or the disk is full.
void writeLatin1File(const QString &path, QStringView text);

// temp/wbc.txt, then plt.txt, then rbc.txt: the three texts of one result set.
void writeHistogramFiles(const DataFolder &folder, const HistogramTexts &texts);

} // namespace cbc
