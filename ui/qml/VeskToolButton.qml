import QtQuick
import Quillet.Ui

// A round icon button. `stateText` is the optional state ("On", "Expanded", …);
// empty means none.
VeskControlStyle {
    id: button

    property string title
    property string symbol
    property string stateText

    readonly property string accessibleValue: stateText !== "" ? stateText
                                              : selected ? "Selected" : ""

    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    toolTipText: stateText !== "" ? title + ": " + stateText : title

    contentItem: Item {
        VeskIcon {
            objectName: "symbol"
            anchors.centerIn: parent
            symbol: button.symbol
            color: button.foreground
            size: 16
        }
    }

    Accessible.name: title
    Accessible.description: accessibleValue
}
