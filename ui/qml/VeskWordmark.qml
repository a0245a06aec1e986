import QtQuick
import Quillet.Ui

// The logo with the name.
Row {
    id: wordmark
    property color color: VeskDesign.primary

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: "Quillet"

    VeskMark {
        width: 13
        height: 13
        anchors.verticalCenter: parent.verticalCenter
        color: wordmark.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "QUILLET"
        color: wordmark.color
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 1.3
        Accessible.ignored: true
    }
}
