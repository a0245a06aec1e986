import QtQuick
import Quillet.Design
import Quillet.Ui
import "qrc:/quillet/design/qml"

// The capture panel's window content: RecorderView on the floating surface.
Item {
    id: content

    property var recorder
    property var screenshots
    property var shortcuts: null
    property CaptureMenuState menuState

    implicitWidth: 540
    implicitHeight: surface.implicitHeight

    VeskFloatingSurface {
        id: surface
        width: parent.width
        height: parent.height
        cornerRadius: 28

        RecorderView {
            recorder: content.recorder
            screenshots: content.screenshots
            shortcuts: content.shortcuts
            ui: content.menuState
        }
    }
}
