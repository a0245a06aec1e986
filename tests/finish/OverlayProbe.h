#pragma once

// Finds the clicks', keys' and zoom's marks in decoded pictures, by
// comparing them with the pictures they were drawn on.

#include "camera/MovieFixtures.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>
#include <vector>

namespace quillet::test {

// The centre of the pixels of `area` whose brightness differs by more than
// `threshold` between the two pictures; none when none does.
std::optional<QPointF> changedCentre(const Picture& drawn, const Picture& plain, QRect area,
                                     int threshold = 40);
// How many pixels of `area` differ so.
int changedPixels(const Picture& drawn, const Picture& plain, QRect area, int threshold = 40);

// The mean brightness difference between `zoomed` and `rect` of `source`
// scaled up to its size (bilinear), over a grid of points away from the
// edges.
double zoomError(const Picture& zoomed, const Picture& source, const QRectF& rect);

// The pictures shown at each of `times` (the last one that starts at or
// before it), decoding the movie once and keeping only those.
std::vector<Picture> picturesAt(const QString& path, const std::vector<double>& times);

// A colour pattern in which every place has a colour of its own: red grows
// to the right, green downwards. Its pixel at (x, y) of a w x h picture.
QColor patternAt(int x, int y, int width, int height);

} // namespace quillet::test
