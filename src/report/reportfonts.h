#pragma once

#include "report/reporttemplate.h"

#include <QFont>

class QPaintDevice;

namespace cbc {

// The face a template's family is drawn with: 宋体 with "AR PL UMing CN" and Arial with
// "Liberation Sans" where the named face is missing. Chinese characters that the face lacks fall back
// to UMing too, whose glyphs keep their own code points when text is copied out of a PDF.
QFont reportFont(const FontSpec &spec);

// The width of a text in report units, measured with the metrics of the device it is drawn on.
double textWidth(const QString &text, const FontSpec &spec, const QPaintDevice &device);

// Device pixels per report unit.
double unitScale(const QPaintDevice &device);

} // namespace cbc
