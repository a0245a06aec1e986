import QtQuick
import QtQuick.Templates as T
import Quillet.Ui

// A text button without chrome, optionally with a symbol: "Show in Folder",
// "Last video", "Quit Quillet", the menus' buttons. It takes the colour of the
// row it sits in.
T.AbstractButton {
    id: control

    property string symbol
    // Where the symbol goes: before the text, or after it (menu chevrons).
    property bool symbolTrailing: false
    property real symbolSize: 12
    property color color: VeskDesign.primary
    property string toolTipText
    property int pixelSize: 11
    property int weight: Font.Normal
    property string family

    focusPolicy: Qt.StrongFocus
    padding: 2
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: !enabled ? 0.4 : pressed ? 0.6 : 1

    contentItem: Row {
        spacing: 4
        layoutDirection: control.symbolTrailing ? Qt.RightToLeft : Qt.LeftToRight
        VeskIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol !== ""
            symbol: control.symbol
            color: control.color
            size: control.symbolSize
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: control.color
            font.pixelSize: control.pixelSize
            font.weight: control.weight
            font.family: control.family !== "" ? control.family : Qt.application.font.family
            Accessible.ignored: true
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 4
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
    Accessible.name: text
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) control.clicked()
    // Enter presses the focused button, as Space does.
    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
}
