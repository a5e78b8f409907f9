#include "report/textroom.h"

#include "report/preparedreport.h"

#include <algorithm>
#include <optional>

namespace cbc {

namespace {

// The height of a line of text as a multiple of the font's character height, generously.
constexpr double kLineSpacing = 1.25;

struct Extent
{
    double left;
    double right;
    double top;
    double bottom;
};

std::optional<Extent> extentOf(const TemplateObject &object)
{
    if (object.kind == TemplateObject::Kind::Text) {
        // A text prints one line at the top of its box, however tall the box: a label's box may
        // reach down into the row below.
        const double line = std::min(object.box.height(), object.font.pixelSize * kLineSpacing + 2 * kTextGapY);
        return Extent{object.box.left(), object.box.right(), object.box.top(), object.box.top() + line};
    }
    if (object.kind == TemplateObject::Kind::Picture)
        return Extent{object.box.left(), object.box.right(), object.box.top(), object.box.bottom()};
    // A vertical line divides a row; a horizontal one runs under or over the texts.
    if (object.from.x() != object.to.x())
        return std::nullopt;
    return Extent{object.from.x(), object.from.x(), std::min(object.from.y(), object.to.y()),
                  std::max(object.from.y(), object.to.y())};
}

bool shareHeight(const Extent &a, const Extent &b)
{
    constexpr double kTouching = 0.5; // boxes that only touch, one above the other, share nothing
    return a.top < b.bottom - kTouching && b.top < a.bottom - kTouching;
}

} // namespace

TextRoom roomOf(const TemplateObject &object, const TemplateBand &band, double bandWidth)
{
    const Extent own = *extentOf(object);
    TextRoom room{0, bandWidth};
    for (const TemplateObject &other : band.objects) {
        if (&other == &object)
            continue;
        const std::optional<Extent> extent = extentOf(other);
        if (!extent || !shareHeight(own, *extent))
            continue;
        // A label's box may reach into the value beside it: what starts to the right bounds the
        // text there, what starts to the left bounds it where it ends, or at the text's own start.
        if (extent->left > own.left)
            room.right = std::min(room.right, extent->left);
        else if (extent->left < own.left)
            room.left = std::max(room.left, std::min(extent->right, own.left));
    }
    return room;
}

double centredWidth(const TextRoom &room, double centre)
{
    return std::max(0.0, 2 * std::min(centre - room.left, room.right - centre));
}

} // namespace cbc
