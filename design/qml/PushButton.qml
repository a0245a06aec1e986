import QtQuick
import QtQuick.Templates as T
import Quillet.Design

// A small bordered push button ("Enable shortcut", the toolbar's "Done"),
// rounded or capsule-shaped, with an optional tool tip.
T.Button {
    id: control

    property bool capsule: false
    // The tool tip; empty shows none.
    property string toolTipText

    focusPolicy: Qt.StrongFocus
    leftPadding: 10
    rightPadding: 10
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: 22
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        id: label
        text: control.text
        color: VeskDesign.primary
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: control.capsule ? height / 2 : 6
        color: VeskDesign.withAlpha(VeskDesign.primary, control.pressed ? 0.14 : 0.06)
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? VeskDesign.accent : VeskDesign.withAlpha(VeskDesign.primary, 0.18)
    }

    HoverHandler {
        enabled: control.toolTipText !== ""
        onHoveredChanged: {
            if (hovered)
                toolTipTimer.restart()
            else {
                toolTipTimer.stop()
                VeskDesign.hideToolTip(control)
            }
        }
    }
    Timer {
        id: toolTipTimer
        interval: 700
        onTriggered: VeskDesign.showToolTip(control, control.toolTipText)
    }
    onPressedChanged: if (pressed) { toolTipTimer.stop(); VeskDesign.hideToolTip(control) }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
