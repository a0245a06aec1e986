#pragma once

#include <QObject>

namespace quillet {

// One keyboard event as the triple-Alt shortcut reads it: the modifiers held
// once the event happened, and whether it was a key that is no modifier.
// Caps Lock, Num Lock and the other modifiers count for nothing.
struct KeyboardEvent {
    // An Alt key is held.
    bool alt = false;
    // Shift, Control or Super is held.
    bool otherModifier = false;
    // A key that is no modifier went down.
    bool keyDown = false;

    bool operator==(const KeyboardEvent&) const = default;
};

// Listens to the keyboard without taking anything from anyone: every key
// still reaches the window it was meant for, and typing is not slowed. Lives
// on the main thread; its signals are emitted there, in the order the keys
// were pressed and released.
class KeyWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Listening; false once lost() was emitted.
    virtual bool active() const = 0;

signals:
    // A modifier went down or up, or another key went down (the releases of
    // other keys are not reported).
    void keyEvent(quillet::KeyboardEvent event);
    // The source stopped for good (its connection to the desktop failed); a
    // new watcher is needed to listen again. Emitted once.
    void lost();
};

} // namespace quillet
