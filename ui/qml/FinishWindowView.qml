import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quillet.Design
import "qrc:/quillet/design/qml"

// "Finish recording": the picture, Play and the position, the trim over a
// strip of thumbnails, the format and its choices, the clicks, keys and
// zoom, the size, Save… and Keep for later. Every choice is a button or a
// switch named by its label.
Rectangle {
    id: root

    required property QtObject finish
    readonly property color secondary: VeskDesign.secondaryText

    color: VeskDesign.windowBackground
    implicitWidth: 900
    implicitHeight: 720

    Shortcut { sequences: ["Space"]; enabled: !root.finish.saving; onActivated: root.finish.togglePlaying() }
    Shortcut { sequences: ["["]; enabled: !root.finish.saving; onActivated: root.finish.trimStartHere() }
    Shortcut { sequences: ["]"]; enabled: !root.finish.saving; onActivated: root.finish.trimEndHere() }
    Shortcut { sequences: ["Return", "Enter"]; enabled: !root.finish.saving; onActivated: root.finish.save() }
    Shortcut { sequences: ["Escape"]; enabled: !root.finish.saving; onActivated: root.finish.keep() }
    Shortcut { sequences: ["Left"]; enabled: !root.finish.saving; onActivated: root.finish.step(-1) }
    Shortcut { sequences: ["Right"]; enabled: !root.finish.saving; onActivated: root.finish.step(1) }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        // The recording as it will be saved.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"
            radius: 8
            clip: true
            Image {
                objectName: "finishPicture"
                anchors.fill: parent
                anchors.margins: 1
                fillMode: Image.PreserveAspectFit
                cache: false
                asynchronous: false
                smooth: true
                source: "image://finish/picture/" + root.finish.pictureSerial
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Preview")
            }
        }

        // Play, the position and the time.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            VeskToolButton {
                objectName: "playButton"
                symbol: root.finish.playing ? "pause.fill" : "play.fill"
                title: root.finish.playing ? qsTr("Pause") : qsTr("Play")
                toolTipText: root.finish.playing ? qsTr("Pause (Space)") : qsTr("Play (Space)")
                onClicked: root.finish.togglePlaying()
            }
            Slider {
                id: positionSlider
                objectName: "positionSlider"
                Layout.fillWidth: true
                focusPolicy: Qt.NoFocus
                from: 0
                to: Math.max(root.finish.duration, 0.001)
                stepSize: root.finish.frameDuration
                value: root.finish.position
                onMoved: root.finish.seek(value)
                Accessible.name: qsTr("Position")
            }
            VeskText {
                objectName: "timeText"
                text: root.finish.timeText(root.finish.position) + " / "
                      + root.finish.timeText(root.finish.duration)
                color: root.secondary
                font.pixelSize: 12
                font.family: VeskDesign.monospaceFamily
            }
        }

        // The trim: two handles over the thumbnails.
        Item {
            id: strip
            objectName: "trimStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            readonly property real scale: width / Math.max(root.finish.duration, 0.001)

            Row {
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                Repeater {
                    model: root.finish.thumbnailCount
                    Image {
                        required property int index
                        width: strip.width / root.finish.thumbnailCount
                        height: parent.height
                        fillMode: Image.PreserveAspectCrop
                        cache: false
                        clip: true
                        source: "image://finish/thumbnail/" + index + "/" + root.finish.thumbnailSerial
                        Accessible.ignored: true
                    }
                }
            }
            // What is cut away is dimmed.
            Rectangle {
                x: 0
                y: 4
                width: root.finish.trimStart * strip.scale
                height: parent.height - 8
                color: Qt.rgba(0, 0, 0, 0.6)
            }
            Rectangle {
                x: root.finish.trimEnd * strip.scale
                y: 4
                width: strip.width - x
                height: parent.height - 8
                color: Qt.rgba(0, 0, 0, 0.6)
            }
            Rectangle {
                x: root.finish.trimStart * strip.scale
                y: 2
                width: (root.finish.trimEnd - root.finish.trimStart) * strip.scale
                height: parent.height - 4
                color: "transparent"
                border.width: 2
                border.color: VeskDesign.accent
                radius: 4
            }
            // The playhead.
            Rectangle {
                x: root.finish.position * strip.scale - 1
                width: 2
                height: parent.height
                color: VeskDesign.primary
            }
            TrimHandle {
                objectName: "trimStartSlider"
                name: qsTr("Trim start")
                value: root.finish.trimStart
                onMovedTo: (seconds) => root.finish.setTrimStart(seconds)
            }
            TrimHandle {
                objectName: "trimEndSlider"
                name: qsTr("Trim end")
                value: root.finish.trimEnd
                onMovedTo: (seconds) => root.finish.setTrimEnd(seconds)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            VeskText {
                objectName: "trimText"
                text: qsTr("Keeps %1 to %2 · Length %3")
                      .arg(root.finish.timeText(root.finish.trimStart))
                      .arg(root.finish.timeText(root.finish.trimEnd))
                      .arg(root.finish.timeText(root.finish.trimEnd - root.finish.trimStart))
                color: root.secondary
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            VeskText {
                text: qsTr("[ and ] trim at the playhead")
                color: root.secondary
                font.pixelSize: 11
            }
        }

        // The format and, for a GIF, its frame rate and width.
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 16
            rowSpacing: 8
            VeskText {
                text: qsTr("Format")
                color: VeskDesign.primary
                font.pixelSize: 12
            }
            ChoiceRow {
                objectName: "formatChoices"
                name: qsTr("Format")
                labels: ["MP4", "WebM", "GIF"]
                values: [0, 1, 2]
                current: root.finish.format
                onChosen: (value) => root.finish.format = value
            }
            VeskText {
                visible: root.finish.format === 2
                text: qsTr("Frame rate")
                color: VeskDesign.primary
                font.pixelSize: 12
            }
            ChoiceRow {
                objectName: "gifRateChoices"
                visible: root.finish.format === 2
                name: qsTr("Frame rate")
                labels: ["10", "15", "20", "30"]
                values: [10, 15, 20, 30]
                current: root.finish.gifFramesPerSecond
                onChosen: (value) => root.finish.gifFramesPerSecond = value
            }
            VeskText {
                visible: root.finish.format === 2
                text: qsTr("Width")
                color: VeskDesign.primary
                font.pixelSize: 12
            }
            RowLayout {
                visible: root.finish.format === 2
                spacing: 12
                ChoiceRow {
                    objectName: "gifWidthChoices"
                    name: qsTr("Width")
                    labels: [qsTr("Original"), "1280", "960", "640", "480"]
                    values: [0, 1280, 960, 640, 480]
                    current: root.finish.gifWidth
                    onChosen: (value) => root.finish.gifWidth = value
                }
                VeskText {
                    objectName: "gifSoundNote"
                    text: qsTr("A GIF has no sound.")
                    color: root.secondary
                    font.pixelSize: 11
                }
            }
            // The recording's clicks and keys, drawn in the preview and the
            // saved file; not there for a recording that kept no input.
            VeskText {
                visible: root.finish.hasInput
                text: qsTr("Effects")
                color: VeskDesign.primary
                font.pixelSize: 12
            }
            RowLayout {
                objectName: "inputSwitches"
                visible: root.finish.hasInput
                Layout.fillWidth: true
                spacing: 16
                InputSwitch {
                    objectName: "showClicksSwitch"
                    title: qsTr("Show clicks")
                    value: root.finish.showClicks
                    available: root.finish.clicksAvailable
                    onToggleRequested: (value) => root.finish.showClicks = value
                }
                InputSwitch {
                    objectName: "showKeysSwitch"
                    title: qsTr("Show keys")
                    value: root.finish.showKeys
                    available: root.finish.clicksAvailable
                    onToggleRequested: (value) => root.finish.showKeys = value
                }
                InputSwitch {
                    objectName: "zoomToClicksSwitch"
                    title: qsTr("Zoom to clicks")
                    value: root.finish.zoomToClicks
                    available: root.finish.zoomAvailable
                    onToggleRequested: (value) => root.finish.zoomToClicks = value
                }
                VeskText {
                    objectName: "inputNote"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: root.finish.inputNote
                    color: root.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }

        // The size, and the two ways out.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            VeskText {
                objectName: "estimateText"
                text: root.finish.estimate !== "" ? root.finish.estimate : qsTr("Estimating the size…")
                color: root.secondary
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "keepButton"
                text: qsTr("Keep for later")
                toolTipText: qsTr("Keep the recording in Unfinished (Escape)")
                implicitHeight: 32
                enabled: !root.finish.saving
                onClicked: root.finish.keep()
            }
            VeskPrimaryAction {
                id: saveButton
                objectName: "saveButton"
                // Wide enough for the longer words of other languages.
                Layout.preferredWidth: Math.max(96, saveLabel.implicitWidth + 32)
                Layout.preferredHeight: 32
                text: qsTr("Save…")
                toolTipText: qsTr("Choose where to save it (Enter)")
                enabled: !root.finish.saving
                Accessible.name: text
                onClicked: root.finish.save()
                contentItem: Text {
                    id: saveLabel
                    text: saveButton.text
                    color: saveButton.labelColor
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }
    }

    // A set of choices: a button for each, named by its label.
    component ChoiceRow: Row {
        id: row
        property string name
        property var labels: []
        property var values: []
        property int current
        signal chosen(int value)
        spacing: 4
        Accessible.role: Accessible.Grouping
        Accessible.name: name
        Repeater {
            model: row.labels.length
            VeskChoiceButton {
                required property int index
                objectName: row.objectName + index
                title: row.labels[index]
                selected: row.current === row.values[index]
                onClicked: row.chosen(row.values[index])
            }
        }
    }

    // A switch with its label beside it, which takes a click too; off and
    // dimmed where the recording cannot give what it draws.
    component InputSwitch: Row {
        id: item
        property string title
        property bool value
        property bool available
        signal toggleRequested(bool value)
        spacing: 6
        VeskSwitch {
            id: toggle
            objectName: item.objectName + "Toggle"
            anchors.verticalCenter: parent.verticalCenter
            title: item.title
            value: item.value && item.available
            enabled: item.available && !root.finish.saving
            // Read with the switch, since its state does not say it is off.
            Accessible.description: item.available ? "" : root.finish.inputNote
            onToggleRequested: (value) => item.toggleRequested(value)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: item.title
            color: VeskDesign.primary
            opacity: toggle.enabled ? 1 : 0.4
            font.pixelSize: 12
            // The switch carries the name for a screen reader.
            Accessible.ignored: true
            TapHandler {
                enabled: toggle.enabled
                onTapped: toggle.clicked()
            }
        }
    }

    // A trim handle: an accessible slider over the strip whose value is the
    // time in seconds, dragged by its grip.
    component TrimHandle: Slider {
        id: handle
        property string name
        signal movedTo(double seconds)
        anchors.fill: parent
        focusPolicy: Qt.TabFocus
        from: 0
        to: Math.max(root.finish.duration, 0.001)
        stepSize: root.finish.frameDuration
        snapMode: Slider.SnapAlways
        live: true
        padding: 0
        // Only its grip takes the pointer, so each handle is dragged by its own.
        containmentMask: handle.handle
        background: Item {}
        handle: Rectangle {
            x: handle.visualPosition * handle.availableWidth - width / 2
            y: 0
            width: 12
            height: handle.height
            radius: 4
            color: VeskDesign.accent
            border.width: handle.visualFocus ? 2 : 0
            border.color: VeskDesign.primary
            Rectangle {
                anchors.centerIn: parent
                width: 2
                height: parent.height / 3
                color: "white"
            }
        }
        onMoved: handle.movedTo(value)
        Accessible.name: name
    }
}
