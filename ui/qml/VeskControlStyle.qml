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
    // An on/off switch rather than one choice of a set: "on" is filled with
    // the accent, and a screen reader hears a toggle with its checked state.
    property bool toggle: false
    // The tool tip; empty shows none.
    property string toolTipText
    // The pointer rests on an enabled button (a disabled one never shows hover).
    property bool interactionHovered: false

    readonly property color primary: VeskDesign.primary
    readonly property bool filledOn: toggle && selected
    readonly property color foreground: destructive ? VeskDesign.recording
                                        : filledOn ? VeskDesign.onSymbol
                                        : selected ? primary
                                        : VeskDesign.withAlpha(primary, 0.68)
    // Off (and plain buttons): nothing, a clear grey under the pointer, more
    // while pressed; a selected choice is greyer still and outlined.
    readonly property real fillOpacity: pressed ? 0.2 : selected ? 0.14 : interactionHovered ? 0.08 : 0
    readonly property color fill: filledOn ? (pressed ? Qt.tint(VeskDesign.onFill, VeskDesign.withAlpha(primary, 0.3))
                                              : interactionHovered ? Qt.tint(VeskDesign.onFill, VeskDesign.withAlpha(primary, 0.18))
                                              : VeskDesign.onFill)
                                  : VeskDesign.withAlpha(primary, fillOpacity)
    readonly property real borderOpacity: VeskDesign.increaseContrast ? 0.5 : 0
    readonly property color borderColor: borderOpacity > 0 ? VeskDesign.withAlpha(primary, borderOpacity)
                                         : selected && !filledOn ? VeskDesign.controlTrack
                                         : "transparent"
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
        color: control.fill
        border.width: control.borderColor.a > 0 ? 1 : 0
        border.color: control.borderColor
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
    // Qt's AT-SPI bridge has no toggle-button role: a toggle is a button
    // with the checkable and checked states, as Qt's own checkable tool
    // buttons are. The button's own checked state is what the bridge reads;
    // it shows the owner's value, which a click asks to change and never
    // changes by itself.
    checkable: toggle
    checked: toggle && selected
    onToggled: checked = Qt.binding(function() { return control.toggle && control.selected })
    Accessible.role: Accessible.Button
    Accessible.checkable: toggle
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) control.clicked()
    Accessible.onToggleAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
