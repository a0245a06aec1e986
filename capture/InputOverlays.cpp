#include "InputOverlays.h"

#include <algorithm>

namespace quillet {

namespace {

QRectF between(const QRectF& a, const QRectF& b, double f) {
    return QRectF(a.x() + (b.x() - a.x()) * f, a.y() + (b.y() - a.y()) * f,
                  a.width() + (b.width() - a.width()) * f,
                  a.height() + (b.height() - a.height()) * f);
}

} // namespace

double KeyCaption::opacityAt(double time) const {
    if (time < start || time >= end) {
        return 0;
    }
    const double left = end - time;
    return left >= fadeSeconds ? 1.0 : left / fadeSeconds;
}

QRectF ZoomPath::rectAt(double time) const {
    const QRectF whole(0, 0, frame.width(), frame.height());
    // The last move begun by then.
    auto after = std::upper_bound(moves.begin(), moves.end(), time,
                                  [](double t, const ZoomMove& m) { return t < m.start; });
    if (after == moves.begin()) {
        return whole;
    }
    const ZoomMove& move = *(after - 1);
    if (time >= move.end || move.end <= move.start) {
        return move.to;
    }
    const double x = (time - move.start) / (move.end - move.start);
    return between(move.from, move.to, x * x * (3 - 2 * x));
}

} // namespace quillet
