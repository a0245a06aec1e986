import QtQuick
import Quillet.Design

// The logo figure: a rounded frame with a dot, at any size.
Item {
    id: mark
    property color color: VeskDesign.primary

    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: mark.width
        height: 0.8 * mark.height
        radius: 0.22 * mark.width
        color: "transparent"
        border.width: 0.1 * mark.width
        border.color: mark.color
    }
    Rectangle {
        anchors.centerIn: parent
        width: 0.28 * mark.width
        height: width
        radius: width / 2
        color: mark.color
    }
}
