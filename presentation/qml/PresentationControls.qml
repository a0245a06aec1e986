import QtQuick
import QtQuick.Layouts
import Quillet.Design
import "qrc:/quillet/design/qml"

// The drawing toolbar: the seven tools, undo, clear, "Done" and stop, and
// under them the current tool or the session's warning with a keyboard hint.
// Dragging the bar's background moves its window.
VeskFloatingSurface {
    id: controls
    objectName: "presentationControls"

    property var session

    // Each tool's tip says what it does.
    readonly property var tools: [
        { name: "interact", title: qsTr("Interact"), symbol: "cursorarrow",
          action: qsTr("Interact: use your desktop as usual") },
        { name: "laser", title: qsTr("Laser"), symbol: "scope",
          action: qsTr("Laser: a red dot with a trail follows the pointer") },
        { name: "pen", title: qsTr("Pen"), symbol: "pencil.tip", action: qsTr("Pen: draw freehand") },
        { name: "arrow", title: qsTr("Arrow"), symbol: "arrow.up.right",
          action: qsTr("Arrow: drag to draw an arrow") },
        { name: "rectangle", title: qsTr("Rectangle"), symbol: "rectangle",
          action: qsTr("Rectangle: drag to draw a box") },
        { name: "circle", title: qsTr("Circle"), symbol: "circle",
          action: qsTr("Circle: drag to draw an ellipse") },
        { name: "hand", title: qsTr("Hand"), symbol: "hand.point.up.left",
          action: qsTr("Hand: a pointing hand follows the pointer") }
    ]
    readonly property color secondary: VeskDesign.withAlpha(VeskDesign.primary, 0.68)

    // The tool's title in the interface's language.
    function titled(name) {
        const tool = tools.find((t) => t.name === name)
        return tool ? tool.title : name
    }

    cornerRadius: 28
    width: 490
    height: 78
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("Drawing tools")

    // Behind the buttons: a press on the bar itself moves the window.
    MouseArea {
        objectName: "dragArea"
        anchors.fill: parent
        property point grabbed
        property bool moved: false
        onPressed: (mouse) => {
            grabbed = Qt.point(mouse.x, mouse.y)
            moved = false
        }
        onPositionChanged: (mouse) => {
            const window = controls.Window.window
            if (window) {
                window.x += mouse.x - grabbed.x
                window.y += mouse.y - grabbed.y
                moved = true
            }
        }
        onReleased: {
            if (moved && controls.session)
                controls.session.toolbarMoved()
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            objectName: "toolRow"
            width: parent.width
            height: 32
            spacing: 3
            enabled: controls.session.enabled

            Repeater {
                model: controls.tools
                VeskToolButton {
                    required property var modelData
                    objectName: "tool_" + modelData.name
                    title: controls.titled(modelData.name)
                    actionText: modelData.action
                    symbol: modelData.symbol
                    selected: controls.session.tool === modelData.name
                    onClicked: controls.session.selectTool(modelData.name)
                }
            }
            VeskToolDivider {}
            VeskToolButton {
                objectName: "undoButton"
                title: qsTr("Undo drawing")
                symbol: "arrow.uturn.backward"
                onClicked: controls.session.undo()
            }
            VeskToolButton {
                objectName: "clearButton"
                title: qsTr("Clear drawings")
                symbol: "trash"
                onClicked: controls.session.clear()
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "doneButton"
                text: qsTr("Done")
                capsule: true
                toolTipText: qsTr("Return to interacting with your desktop")
                onClicked: controls.session.selectTool("interact")
            }
            VeskToolButton {
                objectName: "stopButton"
                title: qsTr("Stop recording and save")
                symbol: "stop.fill"
                destructive: true
                onClicked: controls.session.stop()
            }
        }

        RowLayout {
            objectName: "statusRow"
            x: 4
            width: parent.width - 8
            spacing: 8

            VeskWordmark {
                color: controls.secondary
            }
            Text {
                text: "·"
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.3)
                font.pixelSize: 11
                Accessible.ignored: true
            }
            VeskText {
                objectName: "statusText"
                Layout.fillWidth: true
                text: controls.session.message !== "" ? controls.session.message
                      : qsTr("Drawing · %1").arg(controls.titled(controls.session.tool))
                textFormat: Text.PlainText
                color: controls.secondary
                font.pixelSize: 11
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            VeskText {
                objectName: "hintText"
                text: controls.session.toolDraws ? qsTr("Esc  Interact   Ctrl+Z  Undo")
                                                 : qsTr("Drag this bar to move")
                textFormat: Text.PlainText
                color: controls.secondary
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }
    }
}
