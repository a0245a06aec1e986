import QtQuick
import QtQuick.Templates as T
import Quillet.Ui

// A borderless menu button: its text and a small chevron, centred.
T.AbstractButton {
    id: control

    property color color: VeskDesign.primary
    property int pixelSize: 12
    property int weight: Font.Medium
    property string toolTipText
    property string leadingSymbol

    focusPolicy: Qt.StrongFocus
    padding: 0
    implicitWidth: row.implicitWidth + 8
    implicitHeight: 24
    opacity: !enabled ? 0.4 : pressed ? 0.6 : 1

    contentItem: Item {
        clip: true
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            VeskIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.leadingSymbol !== ""
                symbol: control.leadingSymbol
                color: control.color
                size: control.pixelSize
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                color: control.color
                font.pixelSize: control.pixelSize
                font.weight: control.weight
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            VeskIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.down"
                color: control.color
                size: 9
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: control.hovered && control.enabled ? VeskDesign.withAlpha(VeskDesign.primary, 0.07) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: VeskDesign.accent
        z: -1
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
    onPressedChanged: if (pressed) { toolTipTimer.stop(); VeskDesign.hideToolTip(control) }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
