import QtQuick
import Quillet.Design

// The rounded background of a floating panel: translucent where a compositing
// manager blends it; solid with a border when the user reduces transparency
// or increases contrast; solid without a compositing manager.
Item {
    id: surface

    property real cornerRadius: 28
    default property alias content: holder.data

    readonly property bool accessible: VeskDesign.reduceTransparency || VeskDesign.increaseContrast
    readonly property bool solid: accessible || !VeskDesign.compositing
    readonly property real borderOpacity: !accessible ? 0 : VeskDesign.increaseContrast ? 0.5 : 0.15

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "surfaceBackground"
        anchors.fill: parent
        radius: surface.cornerRadius
        color: surface.solid ? VeskDesign.windowBackground
                             : VeskDesign.withAlpha(VeskDesign.windowBackground, 0.9)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        objectName: "surfaceBorder"
        anchors.fill: parent
        radius: surface.cornerRadius
        color: "transparent"
        border.width: surface.borderOpacity > 0 ? 1 : 0
        border.color: VeskDesign.withAlpha(VeskDesign.primary, surface.borderOpacity)
        visible: border.width > 0
    }
}
