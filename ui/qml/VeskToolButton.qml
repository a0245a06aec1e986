import QtQuick
import Quillet.Ui

// A round icon button. `stateText` is the optional state ("Expanded", a
// reason it cannot be used, …); empty means none. `actionText` is what a press
// does, for the tool tip ("Turn system sound off"); without one the tip is
// the title and the state.
VeskControlStyle {
    id: button

    property string title
    property string symbol
    property string stateText
    property string actionText
    // The input is on but cannot be had now: a warning dot beside it.
    property bool warning: false

    readonly property string accessibleValue: stateText !== "" ? stateText
                                              : selected && !toggle ? "Selected" : ""

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    toolTipText: actionText !== "" ? actionText : stateText !== "" ? title + ": " + stateText : title

    contentItem: Item {
        VeskIcon {
            objectName: "symbol"
            anchors.centerIn: parent
            symbol: button.symbol
            color: button.foreground
            size: 16
        }
        Rectangle {
            objectName: "warningDot"
            visible: button.warning
            x: parent.width - width - 3
            y: 3
            width: 8
            height: 8
            radius: 4
            color: VeskDesign.errorText
            border.width: 1
            border.color: VeskDesign.windowBackground
        }
    }

    Accessible.name: title
    Accessible.description: accessibleValue
}
