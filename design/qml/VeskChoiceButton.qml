import QtQuick
import Quillet.Design

// A pill-shaped text button for one choice of a set.
VeskControlStyle {
    id: button

    property string title

    readonly property string accessibleValue: selected ? qsTr("Selected") : ""

    leftPadding: 5
    rightPadding: 5
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(58, label.implicitWidth) + leftPadding + rightPadding
    implicitHeight: 30

    contentItem: Text {
        id: label
        text: button.title
        color: button.foreground
        font.pixelSize: 12
        font.weight: button.selected ? Font.DemiBold : Font.Normal
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    Accessible.name: title
    Accessible.description: accessibleValue
}
