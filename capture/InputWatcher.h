#pragma once

#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>

namespace quillet {

// A pointer button going down or up, where the pointer was then (global
// points, as Qt's), and when (HostClock seconds, when it was heard).
struct PointerButtonEvent {
    // 1 left, 2 middle, 3 right; the wheel's steps are no buttons here.
    int button = 1;
    bool pressed = true;
    QPoint globalPosition;
    double hostTime = 0;

    bool operator==(const PointerButtonEvent&) const = default;
};

// A key that is no modifier going down, with the modifiers held then.
struct KeyPressEvent {
    // What is printed on the key: "T", "5", "/" for a character (a letter in
    // capitals); for the keys that type nothing, their English name: "Enter",
    // "Escape", "Tab", "Backspace", "Left", "Right", "Up", "Down", "F1"…
    // "F24", "Space", "Delete", "Home"…
    QString key;
    // One of the keys that edit or move rather than type (Enter, Escape,
    // Tab, Backspace, the arrows, the function keys).
    bool special = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    double hostTime = 0;

    bool operator==(const KeyPressEvent&) const = default;
};

// Where the pointer is (global points, as Qt's) at a time (HostClock
// seconds), for a watcher that sees nothing else.
struct PointerPlaceEvent {
    QPointF globalPosition;
    double hostTime = 0;
};

// Listens to the pointer's buttons and the keyboard of the whole desktop,
// taking nothing from anyone; or, where the desktop gives no application
// that, only to where the pointer is. Lives on the main thread; its signals
// are emitted there, in the order things happened.
class InputWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Listening; false once lost() was emitted.
    virtual bool active() const = 0;
    // False for a watcher that follows only the pointer's place (a screen
    // cast's cursor): it emits `place`, never `button` or `key`.
    virtual bool hearsClicksAndKeys() const { return true; }

signals:
    void button(quillet::PointerButtonEvent event);
    void key(quillet::KeyPressEvent event);
    // When the pointer moves, and a few times a second while it stays.
    void place(quillet::PointerPlaceEvent event);
    // The source stopped for good. Emitted once.
    void lost();
};

} // namespace quillet
