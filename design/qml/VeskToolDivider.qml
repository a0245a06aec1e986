import QtQuick
import Quillet.Design

// A vertical hairline between tool buttons.
Item {
    implicitWidth: 7
    implicitHeight: 20
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: 20
        color: VeskDesign.withAlpha(VeskDesign.primary, 0.15)
    }
}
