import QtQuick
import Quillet.Ui

// One input of a recording (System sound, Microphone, Camera, Drawing tools)
// as an on/off toggle: filled while on, its tool tip what a press does, and
// a warning dot with the reason while it is on but cannot be had.
VeskToolButton {
    id: input

    property bool on: false
    property string onSymbol
    property string offSymbol
    // Why the input cannot be recorded now; empty when it can.
    property string unavailable

    readonly property bool missing: on && unavailable !== ""
    readonly property string lowerTitle: title.charAt(0).toLowerCase() + title.slice(1)

    toggle: true
    selected: on
    warning: missing
    symbol: on && !missing ? onSymbol : offSymbol
    stateText: unavailable !== "" ? "Unavailable: " + unavailable : ""
    actionText: missing ? title + " is unavailable: " + unavailable
                    : "Turn " + lowerTitle + (on ? " off" : " on")
}
