import QtQuick
import QtQuick.Templates as T
import Quillet.Design

// The main action's capsule: white on red while recording, otherwise black on
// white in dark appearance and white on black in light. The caller supplies
// the label and colours it with `labelColor`.
T.Button {
    id: control

    property bool recording: false
    property string toolTipText

    readonly property color labelColor: recording ? "white" : VeskDesign.dark ? "black" : "white"
    readonly property color capsuleColor: recording ? VeskDesign.recording
                                          : VeskDesign.dark ? Qt.rgba(1, 1, 1, 0.92)
                                          : Qt.rgba(0, 0, 0, 0.86)

    focusPolicy: Qt.StrongFocus

    // Only the capsule (a circle for a square button) takes clicks.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = control.height / 2
            const cx = Math.max(r, Math.min(control.width - r, point.x))
            const dx = point.x - cx
            const dy = point.y - r
            return dx * dx + dy * dy <= r * r
        }
    }
    padding: 0
    readonly property real targetOpacity: !enabled ? 0.4 : pressed ? 0.75 : 1
    readonly property real targetScale: pressed && !VeskDesign.reduceMotion ? 0.97 : 1
    opacity: targetOpacity
    scale: targetScale

    Behavior on scale {
        enabled: !VeskDesign.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }
    Behavior on opacity {
        enabled: !VeskDesign.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: control.capsuleColor
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2
        color: "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: VeskDesign.accent
        visible: border.width > 0
    }

    HoverHandler {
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

    Accessible.role: Accessible.Button
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
