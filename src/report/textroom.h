#pragma once

#include "report/reporttemplate.h"

namespace cbc {

// The stretch of a band a text may print in without overprinting another object: from the nearest
// object on its left to the nearest on its right, among the objects that share some of its height,
// and never past the band's edges (the printable width of the page). Positions are relative to the band.
struct TextRoom
{
    double left = 0;
    double right = 0;
    double width() const { return right - left; }
};

// `object` is a text of `band`; `bandWidth` is the printable width.
TextRoom roomOf(const TemplateObject &object, const TemplateBand &band, double bandWidth);

// The widest a text may be centred on `centre` within `room`.
double centredWidth(const TextRoom &room, double centre);

} // namespace cbc
