import QtQuick
import Quillet.Design

// A symbol from ui/icons in one colour.
Image {
    id: icon
    property string symbol
    property color color: VeskDesign.primary
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * Screen.devicePixelRatio), Math.ceil(size * Screen.devicePixelRatio))
    source: VeskDesign.icon(symbol, color)
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
