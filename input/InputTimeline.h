#pragma once

#include <QPointF>
#include <QSize>
#include <QString>
#include <vector>

namespace quillet {

// A pointer button going down or up, in the movie's pixels (the recorded
// display, window or area, top left 0,0) and its seconds (the recording's
// clock, pauses left out).
struct InputClick {
    double time = 0;
    int button = 1;
    bool pressed = true;
    QPointF position;

    bool operator==(const InputClick&) const = default;
};

// A key that is no modifier going down, with the modifiers held.
struct InputKey {
    double time = 0;
    // As the watcher names it ("T", "Enter", "F5").
    QString key;
    bool special = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;

    // Held with Control, Alt or Super: a command, never typed text.
    bool combination() const { return control || alt || super; }

    bool operator==(const InputKey&) const = default;
};

// Where the pointer rested, for a desktop that gives no clicks.
struct InputPointer {
    double time = 0;
    QPointF position;

    bool operator==(const InputPointer&) const = default;
};

// What the presenter did with the mouse and keyboard during one recording,
// in time order: the "Input.json" beside its movie. A plain value.
struct InputTimeline {
    static constexpr int version = 1;

    // The movie's size in pixels, which the positions are in.
    QSize frame;
    // The desktop told the clicks and keys (X11); false where it gives no
    // application the input of others (Wayland).
    bool clicksAndKeys = false;
    // Plain typed characters were kept ("Show typed text" was on).
    bool typedText = false;
    std::vector<InputClick> clicks;
    std::vector<InputKey> keys;
    std::vector<InputPointer> pointer;

    bool operator==(const InputTimeline&) const = default;
};

} // namespace quillet
