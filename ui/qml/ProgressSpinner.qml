import QtQuick
import Quillet.Design
import "qrc:/quillet/design/qml"

// A small indeterminate progress indicator: an arc that turns while running.
Item {
    id: spinner
    property bool running: true
    property color color: VeskDesign.withAlpha(VeskDesign.primary, 0.6)

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("In progress")

    VeskIcon {
        id: arc
        anchors.centerIn: parent
        size: Math.min(spinner.width, spinner.height)
        symbol: "progress.arc"
        color: spinner.color
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
