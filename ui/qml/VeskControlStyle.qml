import QtQuick
import QtQuick.Templates as T
import Quillet.Ui

// What the tool and choice buttons share: the capsule background after
// pressed, selected and hovered, the increased-contrast border, 40 % when
// disabled, the press scale and the keyboard focus ring.
T.AbstractButton {
    id: control

    property bool selected: false
    property bool destructive: false
    // The tool tip; empty shows none.
    property string toolTipText
    // The pointer rests on an enabled button (a disabled one never shows hover).
    property bool interactionHovered: false

    readonly property color primary: VeskDesign.primary
    readonly property color foreground: destructive ? VeskDesign.recording
                                        : selected ? primary
                                        : VeskDesign.withAlpha(primary, 0.68)
    readonly property real fillOpacity: pressed ? 0.18 : selected ? 0.11 : interactionHovered ? 0.07 : 0
    readonly property real borderOpacity: VeskDesign.increaseContrast ? 0.5 : 0
    readonly property bool focusRing: visualFocus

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
    hoverEnabled: false
    opacity: enabled ? 1 : 0.4
    // Where the press animation goes (the scale itself animates towards it).
    readonly property real targetScale: pressed && !VeskDesign.reduceMotion ? 0.96 : 1
    scale: targetScale
    transformOrigin: Item.Center

    Behavior on scale {
        enabled: !VeskDesign.reduceMotion
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    background: Rectangle {
        objectName: "controlBackground"
        radius: height / 2
        color: VeskDesign.withAlpha(control.primary, control.fillOpacity)
        border.width: control.borderOpacity > 0 ? 1 : 0
        border.color: VeskDesign.withAlpha(control.primary, control.borderOpacity)
        Behavior on color {
            enabled: !VeskDesign.reduceMotion
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: control.focusRing ? 2 : 0
        border.color: VeskDesign.accent
        visible: border.width > 0
        z: 10
    }

    HoverHandler {
        onHoveredChanged: {
            control.interactionHovered = hovered ? control.enabled : false
            if (hovered)
                toolTipTimer.restart()
            else {
                toolTipTimer.stop()
                VeskDesign.hideToolTip(control)
            }
        }
    }
    onEnabledChanged: if (!enabled) interactionHovered = false

    Timer {
        id: toolTipTimer
        interval: 700
        onTriggered: VeskDesign.showToolTip(control, control.toolTipText)
    }
    onPressedChanged: if (pressed) { toolTipTimer.stop(); VeskDesign.hideToolTip(control) }

    // Qt Quick does not click a button for a screen reader's press by itself.
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
