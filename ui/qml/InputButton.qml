import QtQuick
import Quillet.Design
import "qrc:/quillet/design/qml"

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
    // The title inside a sentence ("Turn system sound off"); languages that
    // keep a noun's capital give it as it stands.
    property string sentenceTitle: title.charAt(0).toLowerCase() + title.slice(1)

    toggle: true
    selected: on
    warning: missing
    symbol: on && !missing ? onSymbol : offSymbol
    stateText: unavailable !== "" ? qsTr("Unavailable: %1").arg(unavailable) : ""
    actionText: missing ? qsTr("%1 is unavailable: %2").arg(title).arg(unavailable)
                    : on ? qsTr("Turn %1 off").arg(sentenceTitle) : qsTr("Turn %1 on").arg(sentenceTitle)
}
