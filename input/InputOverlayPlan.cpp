#include "InputOverlayPlan.h"

#include "KeyCombination.h"
#include "ZoomPlanner.h"

namespace quillet {

InputOverlays InputOverlayPlan::plan(const InputTimeline& recorded, QSize frame) {
    // The positions in the picture's pixels, should it differ from the
    // recording's (a composited movie of another size).
    InputTimeline timeline = recorded;
    if (!recorded.frame.isEmpty() && !frame.isEmpty() && recorded.frame != frame) {
        const double sx = double(frame.width()) / recorded.frame.width();
        const double sy = double(frame.height()) / recorded.frame.height();
        for (InputClick& click : timeline.clicks) {
            click.position = QPointF(click.position.x() * sx, click.position.y() * sy);
        }
        for (InputPointer& at : timeline.pointer) {
            at.position = QPointF(at.position.x() * sx, at.position.y() * sy);
        }
    }
    timeline.frame = frame;

    InputOverlays overlays;
    overlays.frame = frame;
    for (const InputClick& click : timeline.clicks) {
        if (click.pressed) {
            overlays.rings.push_back({click.time, click.position});
        }
    }
    bool typing = false;
    for (const InputKey& key : timeline.keys) {
        const QString typed = typedCharacter(key);
        if (!overlays.captions.empty()) {
            KeyCaption& before = overlays.captions.back();
            const bool held = key.time < before.end;
            // Typed text runs on in one caption.
            if (held && typing && !typed.isEmpty()) {
                before.text += typed;
                before.end = key.time + kHoldSeconds;
                continue;
            }
            // The next keys replace the caption at once.
            if (held) {
                before.end = key.time;
            }
        }
        typing = !typed.isEmpty();
        overlays.captions.push_back(
            {key.time, key.time + kHoldSeconds, typing ? typed : keyCombinationText(key)});
    }
    overlays.zoom = ZoomPlanner::plan(timeline, frame);
    return overlays;
}

} // namespace quillet
