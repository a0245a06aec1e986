import QtQuick
import Quillet.Design
import "qrc:/quillet/design/qml"

// The recording indicator: "REC" left, the time and the stop button right,
// black with rounded bottom corners; below them, while the recorder has
// one, its warning (frames being dropped).
Item {
    id: notch

    property var recorder
    property real notchWidth: 0
    property real barHeight: 28
    property real warningHeight: 34
    readonly property string warning: recorder ? recorder.warning : ""

    implicitWidth: 102 + notchWidth + 102
    implicitHeight: barHeight + (warning !== "" ? warningHeight : 0)
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Screen recording controls")

    // Rounded bottom corners, square top ones.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "black"
    }
    Rectangle {
        width: parent.width
        height: Math.min(12, parent.height)
        color: "black"
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: notch.barHeight
        spacing: 0

        Item {
            width: 102
            height: parent.height
            Row {
                anchors.centerIn: parent
                spacing: 7
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: VeskDesign.recording
                }
                Text {
                    objectName: "recordingLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: notch.recorder && notch.recorder.paused ? qsTr("Paused") : qsTr("REC")
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1
                }
                PauseButton {
                    objectName: "pauseButton"
                    anchors.verticalCenter: parent.verticalCenter
                    paused: notch.recorder ? notch.recorder.paused : false
                    enabled: notch.recorder ? !notch.recorder.changingControls : false
                    onClicked: if (notch.recorder) notch.recorder.togglePauseTask()
                }
            }
        }
        Item {
            width: notch.notchWidth
            height: parent.height
        }
        Item {
            width: 102
            height: parent.height
            Row {
                anchors.centerIn: parent
                spacing: 10
                Text {
                    objectName: "elapsed"
                    anchors.verticalCenter: parent.verticalCenter
                    text: notch.recorder ? notch.recorder.elapsed : ""
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    font.family: VeskDesign.monospaceFamily
                    Accessible.role: Accessible.StaticText
                    Accessible.name: (notch.recorder && notch.recorder.paused ? qsTr("Paused at %1") : qsTr("Recording duration %1")).arg(text)
                }
                StopButton {
                    objectName: "stopButton"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (notch.recorder) notch.recorder.stopTask()
                }
            }
        }
    }

    Text {
        objectName: "warning"
        visible: notch.warning !== ""
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        height: notch.warningHeight - 4
        text: notch.warning
        color: "#ffc857"
        font.pixelSize: 10
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
