import QtQuick
import QtQuick.Templates as T
import Quillet.Design
import "qrc:/quillet/design/qml"

// The indicator's pause button: a pause symbol on a faint white circle, a
// play symbol while paused.
T.AbstractButton {
    id: control

    property bool paused: false
    readonly property string toolTipText: paused ? qsTr("Resume recording") : qsTr("Pause recording")

    // A target the pointer finds easily, though the symbol stays small.
    implicitWidth: 28
    implicitHeight: 28
    padding: 0
    focusPolicy: Qt.NoFocus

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

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(1, 1, 1, control.pressed ? 0.24 : 0.14)
    }
    contentItem: Item {
        VeskIcon {
            anchors.centerIn: parent
            symbol: control.paused ? "play.fill" : "pause.fill"
            color: "white"
            size: 10
        }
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
    Accessible.name: toolTipText
    Accessible.description: toolTipText
    Accessible.onPressAction: control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
