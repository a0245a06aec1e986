#include "ZoomPlanner.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <optional>

namespace quillet {

namespace {

struct Action {
    double time = 0;
    QPointF at;
};

// A run of presses the zoom holds for: where it shows, and when the last
// input of it came.
struct Stay {
    double first = 0;
    double last = 0;
    QRectF bounds;
    QRectF rect;
};

// The presses, or where the pointer came to rest.
std::vector<Action> actionsOf(const InputTimeline& timeline) {
    std::vector<Action> actions;
    if (timeline.clicksAndKeys) {
        for (const InputClick& click : timeline.clicks) {
            if (click.pressed) {
                actions.push_back({click.time, click.position});
            }
        }
        return actions;
    }
    // A rest: the pointer stays within a few pixels for kRestSeconds.
    constexpr double still = ZoomPlanner::kRestDistance;
    std::optional<Action> since;
    bool counted = false;
    for (const InputPointer& p : timeline.pointer) {
        if (!since || QLineF(since->at, p.position).length() > still) {
            since = Action{p.time, p.position};
            counted = false;
            continue;
        }
        if (!counted && p.time - since->time >= ZoomPlanner::kRestSeconds) {
            actions.push_back({p.time, since->at});
            counted = true;
        }
    }
    return actions;
}

// The rectangle at `scale` centred on `centre`, inside the frame.
QRectF rectAround(QPointF centre, double scale, QSize frame) {
    const double w = frame.width() / scale;
    const double h = frame.height() / scale;
    const double x = std::clamp(centre.x() - w / 2, 0.0, frame.width() - w);
    const double y = std::clamp(centre.y() - h / 2, 0.0, frame.height() - h);
    return QRectF(x, y, w, h);
}

// The largest scale in range whose rectangle holds `bounds` with margins;
// none when even the smallest does not.
std::optional<double> scaleFor(const QRectF& bounds, QSize frame) {
    const double room = 1 - 2 * ZoomPlanner::kMargin;
    double scale = ZoomPlanner::kMaximumScale;
    if (bounds.width() > 0) {
        scale = std::min(scale, frame.width() * room / bounds.width());
    }
    if (bounds.height() > 0) {
        scale = std::min(scale, frame.height() * room / bounds.height());
    }
    if (scale < ZoomPlanner::kMinimumScale) {
        return std::nullopt;
    }
    return scale;
}

} // namespace

ZoomPath ZoomPlanner::plan(const InputTimeline& timeline, QSize frame) {
    ZoomPath path;
    path.frame = frame;
    if (frame.isEmpty()) {
        return path;
    }
    std::vector<Action> actions = actionsOf(timeline);
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return a.time < b.time; });
    std::vector<double> keys;
    for (const InputKey& key : timeline.keys) {
        keys.push_back(key.time);
    }
    std::sort(keys.begin(), keys.end());

    // The presses gathered into stays.
    std::vector<Stay> stays;
    for (const Action& action : actions) {
        const QPointF at(std::clamp(action.at.x(), 0.0, double(frame.width())),
                         std::clamp(action.at.y(), 0.0, double(frame.height())));
        if (!stays.empty()) {
            Stay& stay = stays.back();
            // Keys typed meanwhile keep it held.
            double last = stay.last;
            for (auto k = std::upper_bound(keys.begin(), keys.end(), last);
                 k != keys.end() && *k <= action.time && *k - last <= kHoldSeconds; ++k) {
                last = *k;
            }
            if (action.time - last <= kHoldSeconds) {
                // By hand: QRectF::united ignores a rectangle of no size.
                const QRectF bounds(QPointF(std::min(stay.bounds.left(), at.x()),
                                            std::min(stay.bounds.top(), at.y())),
                                    QPointF(std::max(stay.bounds.right(), at.x()),
                                            std::max(stay.bounds.bottom(), at.y())));
                if (const std::optional<double> scale = scaleFor(bounds, frame)) {
                    stay.bounds = bounds;
                    stay.last = action.time;
                    stay.rect = rectAround(bounds.center(), *scale, frame);
                    continue;
                }
            }
            stay.last = last;
        }
        const QRectF bounds(at, QSizeF(0, 0));
        stays.push_back({action.time, action.time, bounds, rectAround(at, kMaximumScale, frame)});
    }
    if (stays.empty()) {
        return path;
    }
    // The keys after the last press keep it held too.
    for (auto k = std::upper_bound(keys.begin(), keys.end(), stays.back().last);
         k != keys.end() && *k - stays.back().last <= kHoldSeconds; ++k) {
        stays.back().last = *k;
    }

    // The moves: in to each stay by its first press (from the whole frame,
    // or gliding from the stay before when it would not be out yet), and out
    // once it has been held kHoldSeconds past its last input.
    const QRectF whole(0, 0, frame.width(), frame.height());
    QRectF shown = whole;
    double free = 0; // the time the last move ends
    for (size_t i = 0; i < stays.size(); ++i) {
        const Stay& stay = stays[i];
        const double start = std::max({0.0, free, stay.first - kEaseSeconds});
        const double end = std::max(start + kEaseSeconds / 2, stay.first);
        path.moves.push_back({start, end, shown, stay.rect});
        shown = stay.rect;
        free = end;
        const double out = std::max(free, stay.last + kHoldSeconds);
        const bool glide = i + 1 < stays.size() && stays[i + 1].first - kEaseSeconds < out;
        if (!glide) {
            path.moves.push_back({out, out + kEaseSeconds, shown, whole});
            shown = whole;
            free = out + kEaseSeconds;
        }
    }
    return path;
}

} // namespace quillet
