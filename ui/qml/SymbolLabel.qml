import QtQuick
import Quillet.Design
import "qrc:/quillet/design/qml"

// A label with a symbol before its text.
Row {
    id: label
    property string symbol
    property string text
    property color color: VeskDesign.primary
    property int pixelSize: 12

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    VeskIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: label.symbol
        color: label.color
        size: label.pixelSize + 1
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        color: label.color
        font.pixelSize: label.pixelSize
        Accessible.ignored: true
    }
}
