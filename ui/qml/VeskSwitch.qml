import QtQuick
import QtQuick.Templates as T
import Quillet.Ui

// A mini switch that only asks for a change: the owner decides, and
// `checked` follows the owner's `value`.
T.AbstractButton {
    id: control

    property string title
    // The owner's value, which `checked` shows.
    property bool value: false
    signal toggleRequested(bool value)

    // `checked` shows the owner's value; a click never flips it by itself
    // (its own flip is undone at once, the owner's answer follows). Checkable,
    // so a screen reader hears a switch with its state.
    checkable: true
    checked: value
    onToggled: checked = Qt.binding(function() { return control.value })

    focusPolicy: Qt.StrongFocus
    implicitWidth: 30
    implicitHeight: 17
    opacity: enabled ? 1 : 0.4
    onClicked: toggleRequested(!value)

    contentItem: Item {}
    HoverHandler {
        id: hover
        enabled: control.enabled
    }

    // Both tracks stand out 3:1 from the panel; under the pointer they darken.
    background: Rectangle {
        objectName: "switchTrack"
        radius: height / 2
        color: Qt.tint(control.checked ? VeskDesign.onFill : VeskDesign.controlTrack,
                       hover.hovered ? VeskDesign.withAlpha(VeskDesign.primary, 0.2) : "transparent")
        border.width: control.visualFocus ? 2 : VeskDesign.increaseContrast ? 1 : 0
        border.color: control.visualFocus ? VeskDesign.withAlpha(VeskDesign.accent, 0.6)
                                          : VeskDesign.withAlpha(VeskDesign.primary, 0.5)
        Rectangle {
            width: parent.height - 2
            height: width
            radius: width / 2
            y: 1
            x: control.checked ? parent.width - width - 1 : 1
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
            Behavior on x {
                enabled: !VeskDesign.reduceMotion
                NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
        }
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
    Accessible.onToggleAction: if (enabled) control.clicked()
}
