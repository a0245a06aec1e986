import QtQuick
import QtQuick.Layouts
import Quillet.Design
import Quillet.Ui
import "qrc:/quillet/design/qml"

// The capture panel's content: the control row, the context strip, the
// feedback banner and, when expanded, the options.
Item {
    id: view
    objectName: "recorderView"

    property var recorder
    property var screenshots
    property var shortcuts: null
    property CaptureMenuState ui: CaptureMenuState {}

    signal revealRequested(string path)
    signal openRequested(string path)
    signal quitRequested()
    signal copyRequested(string text)
    signal copyFileRequested(string path)

    // A file nothing on this desktop could show: said with its path to copy.
    property string unopenedPath
    property bool unopenedCopied: false
    onUnopenedPathChanged: unopenedCopied = false

    // Which part fills the middle of the control row, first match wins.
    readonly property string middle: recorder.recording ? "recording"
                                     : recorder.busy ? "busy"
                                     : ui.tab === 1 ? "screenshotModes"
                                     : "sources"
    readonly property bool inputsEnabled: !recorder.changingControls
                                          && !(recorder.busy && !recorder.recording)
    readonly property string context: {
        if (ui.tab === 1)
            return screenshots.capturing ? qsTr("Choose what to capture…") : qsTr("PNG · Auto-save + clipboard")
        if (recorder.busy && !recorder.recording)
            return qsTr("Capture in progress")
        // Where the desktop hides a window's place, the camera cannot follow it.
        if (!recorder.captureDisplay && recorder.camera && recorder.windowRecordingLimit !== "")
            return qsTr("Selected window only · %1").arg(recorder.windowRecordingLimit)
        return summary()
    }

    // What the next recording (or the running one) records:
    // "Whole display · sound + mic · 60 fps".
    function summary() {
        let heard = [], missing = []
        if (recorder.systemAudio)
            (recorder.systemAudioUnavailable === "" ? heard : missing).push(qsTr("sound"))
        if (recorder.microphone)
            (recorder.microphoneUnavailable === "" ? heard : missing).push(qsTr("mic"))
        let parts = [recorder.captureArea ? qsTr("Selected area")
                     : recorder.captureDisplay ? qsTr("Whole display") : qsTr("Selected window")]
        if (heard.length > 0)
            parts.push(heard.join(" + "))
        if (missing.length > 0)
            parts.push(qsTr("%1 unavailable").arg(missing.join(" + ")))
        if (heard.length === 0 && missing.length === 0)
            parts.push(qsTr("no sound"))
        if (recorder.camera)
            parts.push(recorder.cameraUnavailable === "" ? qsTr("camera") : qsTr("camera unavailable"))
        if (recorder.presentation)
            parts.push(qsTr("drawing"))
        parts.push(qsTr("%1 fps").arg(recorder.fps))
        return parts.join(" · ")
    }
    // The one feedback shown under the context strip, or "".
    // A cancel or a failure after a saved screenshot is no result of its own:
    // it shows as a plain notice, without the previous picture's button.
    readonly property string feedback: ui.tab === 0 && recorder.error !== "" ? "error"
                                       : ui.tab === 0 && recorder.notice !== "" ? "recorderNotice"
                                       : ui.tab === 1 && screenshots.needsPermission ? "permission"
                                       : ui.tab === 1 && screenshots.showsResult
                                         && screenshots.lastURL !== "" ? "result"
                                       : ui.tab === 1 && screenshots.lastURL !== "" ? "notice"
                                       : ""
    readonly property color secondary: VeskDesign.secondaryText
    readonly property color tertiary: VeskDesign.withAlpha(VeskDesign.primary, 0.3)

    // Flips an input for the next recording, or switches it live while recording.
    function pressInput(property, input) {
        if (recorder.recording)
            recorder.toggleInputTask(input)
        else
            recorder[property] = !recorder[property]
    }

    // The write side of a control that sets a value rather than flips it.
    function liveWrite(property, input, value) {
        if (recorder[property] === value)
            return
        if (recorder.recording)
            recorder.toggleInputTask(input)
        else
            recorder[property] = value
    }

    function pressCapture() {
        if (recorder.recording)
            recorder.stopTask()
        else if (ui.tab === 1)
            screenshots.capture()
        else
            recorder.startTask()
    }

    function toggleOptions() {
        ui.settings = !ui.settings
        if (ui.settings && !VeskDesign.reduceMotion)
            optionsReveal.restart()
    }

    width: 540
    implicitWidth: 540
    implicitHeight: column.implicitHeight

    Connections {
        target: view.recorder
        function onPresentationChanged() {
            if (view.recorder.presentation && !view.recorder.busy)
                view.recorder.fps = 60
        }
        function onRecordingChanged() {
            if (view.recorder.recording) {
                view.ui.tab = 0
                view.ui.settings = false
            }
        }
        function onCameraChanged() { view.recorder.updatePreviewTask() }
        function onCameraIDChanged() { view.recorder.updatePreviewTask() }
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        // controls
        Item {
            width: parent.width
            height: 36 + 14

            RowLayout {
                id: controls
                objectName: "controls"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 14
                spacing: 8

                Row {
                    id: captureType
                    objectName: "captureType"
                    spacing: 2
                    enabled: !view.recorder.busy && !view.screenshots.capturing
                    Accessible.role: Accessible.Grouping
                    Accessible.name: qsTr("Capture type")

                    VeskToolButton {
                        objectName: "recordVideoTab"
                        title: qsTr("Record video")
                        symbol: "record.circle"
                        selected: view.ui.tab === 0
                        onClicked: view.ui.tab = 0
                    }
                    VeskToolButton {
                        objectName: "screenshotTab"
                        title: qsTr("Screenshot")
                        symbol: "camera"
                        selected: view.ui.tab === 1
                        onClicked: view.ui.tab = 1
                    }
                }

                // Recording: the running time.
                Item {
                    id: recordingIndicator
                    objectName: "recordingIndicator"
                    visible: view.middle === "recording"
                    Layout.preferredWidth: 68
                    Layout.preferredHeight: 20
                    Accessible.role: Accessible.StaticText
                    Accessible.name: (view.recorder.paused ? qsTr("Paused, %1") : qsTr("Recording, %1")).arg(view.recorder.elapsed)

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: VeskDesign.recording
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.recorder.elapsed
                            color: VeskDesign.primary
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            font.family: VeskDesign.monospaceFamily
                            Accessible.ignored: true
                        }
                    }
                }

                // Busy: what the recorder is doing.
                RowLayout {
                    id: busyStatus
                    objectName: "busyStatus"
                    visible: view.middle === "busy"
                    Layout.fillWidth: true
                    spacing: 8

                    ProgressSpinner {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        running: busyStatus.visible
                    }
                    VeskText {
                        objectName: "statusText"
                        Layout.fillWidth: true
                        text: view.recorder.status
                        color: VeskDesign.primary
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    // How far the finished movie is composited.
                    Rectangle {
                        objectName: "exportProgress"
                        visible: view.recorder.progress >= 0
                        Layout.preferredWidth: 96
                        Layout.preferredHeight: 4
                        radius: 2
                        color: VeskDesign.withAlpha(VeskDesign.primary, 0.12)
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: qsTr("Finishing your video")
                        Accessible.description: Math.floor(view.recorder.progress * 100) + "%"
                        Rectangle {
                            objectName: "exportProgressFill"
                            width: parent.width * Math.max(0, Math.min(1, view.recorder.progress))
                            height: parent.height
                            radius: 2
                            color: VeskDesign.accent
                        }
                    }
                }

                // Screenshot tab: what to capture.
                Row {
                    id: screenshotModes
                    objectName: "screenshotModes"
                    visible: view.middle === "screenshotModes"
                    spacing: 2
                    enabled: !view.screenshots.capturing
                    Accessible.role: Accessible.Grouping
                    Accessible.name: qsTr("Screenshot mode")

                    Repeater {
                        model: [{ name: "Area", title: qsTr("Area"), mode: 0 },
                                { name: "Window", title: qsTr("Window"), mode: 1 },
                                { name: "Screen", title: qsTr("Screen"), mode: 2 }]
                        VeskChoiceButton {
                            required property var modelData
                            objectName: "mode" + modelData.name
                            title: modelData.title
                            selected: Number(view.screenshots.mode) === modelData.mode
                            onClicked: view.screenshots.mode = modelData.mode
                        }
                    }
                }

                // Record tab, idle: the source menu.
                MenuButton {
                    id: sourceMenu
                    objectName: "sourceMenu"
                    visible: view.middle === "sources"
                    Layout.preferredWidth: 84
                    Layout.preferredHeight: 32
                    text: view.recorder.captureArea ? qsTr("Area")
                          : view.recorder.captureDisplay ? qsTr("Display") : qsTr("Window")
                    toolTipText: qsTr("Choose what to record")
                    Accessible.name: qsTr("Record source: %1").arg(text)
                    onClicked: sourcePicker.popup(sourceMenu,
                                                  [{ text: qsTr("Display"), value: "display" },
                                                   { text: qsTr("Window"), value: "window" },
                                                   { text: qsTr("Area"), value: "area" }],
                                                  view.recorder.captureArea ? "area"
                                                  : view.recorder.captureDisplay ? "display" : "window")
                    VeskMenu {
                        id: sourcePicker
                        title: qsTr("Record source")
                        checkable: true
                        onTriggered: (value) => {
                            view.recorder.captureDisplay = value !== "window"
                            view.recorder.captureArea = value === "area"
                        }
                    }
                }

                Row {
                    id: inputControls
                    objectName: "inputControls"
                    visible: view.middle === "recording" || view.middle === "sources"
                    spacing: 3

                    InputButton {
                        objectName: "inputSystemAudio"
                        title: qsTr("System sound")
                        sentenceTitle: qsTr("system sound")
                        on: view.recorder.systemAudio
                        onSymbol: "speaker.wave.2.fill"
                        offSymbol: "speaker.slash"
                        unavailable: view.recorder.systemAudioUnavailable
                        enabled: view.inputsEnabled
                        onClicked: view.pressInput("systemAudio", 0)
                    }
                    InputButton {
                        objectName: "inputMicrophone"
                        title: qsTr("Microphone")
                        sentenceTitle: qsTr("microphone")
                        on: view.recorder.microphone
                        onSymbol: "mic.fill"
                        offSymbol: "mic.slash"
                        unavailable: view.recorder.microphoneUnavailable
                        enabled: view.inputsEnabled
                        onClicked: view.pressInput("microphone", 1)
                    }
                    InputButton {
                        objectName: "inputCamera"
                        title: qsTr("Camera")
                        sentenceTitle: qsTr("camera")
                        on: view.recorder.camera
                        onSymbol: "video.fill"
                        offSymbol: "video.slash"
                        unavailable: view.recorder.cameraUnavailable
                        enabled: view.inputsEnabled
                        onClicked: view.pressInput("camera", 2)
                    }
                    VeskToolDivider {
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    InputButton {
                        objectName: "inputPresentation"
                        title: qsTr("Drawing tools")
                        sentenceTitle: qsTr("drawing tools")
                        on: view.recorder.presentation
                        onSymbol: "pencil.tip"
                        offSymbol: "pencil.tip"
                        // Where the desktop cannot have them, the reason.
                        stateText: view.recorder.drawingToolsUnavailable
                        enabled: view.inputsEnabled
                                 && view.recorder.drawingToolsUnavailable === ""
                        onClicked: view.pressInput("presentation", 4)
                    }
                }

                Item {
                    Layout.fillWidth: !busyStatus.visible
                    Layout.minimumWidth: 0
                }

                VeskToolButton {
                    objectName: "optionsButton"
                    title: qsTr("Capture options")
                    symbol: "slider.horizontal.3"
                    selected: view.ui.settings
                    stateText: view.ui.settings ? qsTr("Expanded") : qsTr("Collapsed")
                    actionText: view.ui.settings ? qsTr("Hide options") : qsTr("Show options")
                    onClicked: view.toggleOptions()
                }

                VeskPrimaryAction {
                    id: captureButton
                    objectName: "captureButton"
                    Layout.preferredWidth: 82
                    Layout.preferredHeight: 32
                    recording: view.recorder.recording
                    enabled: !view.screenshots.capturing
                             && (!view.recorder.busy || view.recorder.recording)
                    text: view.recorder.recording ? qsTr("Stop") : view.ui.tab === 1 ? qsTr("Capture") : qsTr("Record")
                    toolTipText: view.recorder.recording ? qsTr("Stop recording and save")
                                 : view.ui.tab === 1 ? qsTr("Take a screenshot")
                                 : qsTr("Choose a source and start recording")
                    Accessible.name: text
                    onClicked: view.pressCapture()

                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            VeskIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: view.recorder.recording
                                symbol: "stop.fill"
                                color: captureButton.labelColor
                                size: 10
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: captureButton.text
                                color: captureButton.labelColor
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }

        // contextLine
        Item {
            width: parent.width
            // One 14-point line whatever sits in it (the shortcut button is
            // taller): the collapsed panel is then exactly its 88-point
            // minimum on both tabs and can shrink back to it.
            height: 14 + 10 + 14

            RowLayout {
                id: contextLine
                objectName: "contextLine"
                readonly property color foreground: VeskDesign.withAlpha(VeskDesign.primary, 0.68)
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                anchors.topMargin: 10
                anchors.bottomMargin: 14
                spacing: 8

                VeskWordmark {
                    color: contextLine.foreground
                }
                Text {
                    text: "·"
                    color: view.tertiary
                    font.pixelSize: 11
                    Accessible.ignored: true
                }
                VeskText {
                    objectName: "contextText"
                    Layout.fillWidth: true
                    text: view.context
                    color: contextLine.foreground
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                BorderlessButton {
                    objectName: "shortcutButton"
                    visible: view.ui.tab === 1
                    enabled: !view.screenshots.capturing
                    text: view.screenshots.shortcutReady ? qsTr("Alt × 3  Area") : qsTr("Enable Alt × 3")
                    toolTipText: view.screenshots.shortcutReady ? qsTr("Select a screenshot area")
                                                                : qsTr("Enable the optional triple Alt shortcut")
                    color: contextLine.foreground
                    pixelSize: 10
                    weight: Font.Medium
                    family: VeskDesign.monospaceFamily
                    onClicked: {
                        if (view.screenshots.shortcutReady) {
                            view.screenshots.mode = 0
                            view.screenshots.capture()
                        } else {
                            view.screenshots.enableShortcut()
                        }
                    }
                }
                BorderlessButton {
                    id: lastVideoButton
                    objectName: "lastVideoButton"
                    visible: view.ui.tab === 0 && view.recorder.lastSaved !== "" && !view.recorder.busy
                    text: qsTr("Last video")
                    symbol: "arrow.up.right"
                    symbolTrailing: true
                    symbolSize: 10
                    color: contextLine.foreground
                    onClicked: view.revealRequested(view.recorder.lastSaved)
                }
                BorderlessButton {
                    objectName: "openLastVideoButton"
                    visible: lastVideoButton.visible
                    text: qsTr("Open")
                    toolTipText: qsTr("Play the video")
                    color: contextLine.foreground
                    onClicked: view.openRequested(view.recorder.lastSaved)
                }
                // The saved file on the clipboard, to paste into a chat.
                BorderlessButton {
                    objectName: "copyLastVideoButton"
                    visible: lastVideoButton.visible
                    text: qsTr("Copy")
                    toolTipText: qsTr("Copy the video to paste it elsewhere")
                    color: contextLine.foreground
                    onClicked: view.copyFileRequested(view.recorder.lastSaved)
                }
            }
        }

        // feedback: the red banner for an error or a missing permission
        Item {
            id: errorBanner
            objectName: "errorBanner"
            visible: view.feedback === "error" || view.feedback === "permission"
            width: parent.width
            height: visible ? bannerBox.height + 14 : 0
            readonly property string message: view.feedback === "error" ? view.recorder.error
                                                                        : view.screenshots.message

            Rectangle {
                id: bannerBox
                x: 14
                width: parent.width - 28
                height: bannerRow.implicitHeight + 24
                radius: 10
                color: VeskDesign.withAlpha(VeskDesign.recording, 0.06)

                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    VeskIcon {
                        Layout.alignment: Qt.AlignTop
                        symbol: "exclamationmark.circle.fill"
                        color: VeskDesign.errorText
                        size: 13
                    }
                    TextEdit {
                        objectName: "bannerText"
                        Layout.fillWidth: true
                        text: errorBanner.message
                        color: VeskDesign.errorText
                        font.pixelSize: 11
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                        selectionColor: VeskDesign.accent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // The kept movie (or the folder of a failed one) the
                    // message points at.
                    BorderlessButton {
                        objectName: "bannerShowInFolderButton"
                        Layout.alignment: Qt.AlignTop
                        visible: view.feedback === "error" && view.recorder.lastSaved !== ""
                                 && !view.recorder.busy
                        text: qsTr("Show in Folder")
                        color: VeskDesign.errorText
                        onClicked: view.revealRequested(view.recorder.lastSaved)
                    }
                }
            }
        }

        // feedback: what happened that is no failure (a kept recording, a
        // setting this desktop does not have), said plainly with what to do
        Item {
            id: noticeBanner
            objectName: "noticeBanner"
            visible: view.feedback === "recorderNotice"
            width: parent.width
            height: visible ? noticeBox.height + 14 : 0

            Rectangle {
                id: noticeBox
                x: 14
                width: parent.width - 28
                height: noticeRow.implicitHeight + 24
                radius: 10
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.04)

                RowLayout {
                    id: noticeRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    VeskIcon {
                        Layout.alignment: Qt.AlignTop
                        symbol: "info.circle"
                        color: view.secondary
                        size: 13
                    }
                    TextEdit {
                        objectName: "noticeText"
                        Layout.fillWidth: true
                        text: view.recorder.notice
                        color: VeskDesign.primary
                        font.pixelSize: 11
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                        selectionColor: VeskDesign.accent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // The kept recording is taken up where it was left.
                    BorderlessButton {
                        objectName: "noticeFinishButton"
                        Layout.alignment: Qt.AlignTop
                        visible: view.recorder.keptFolder !== "" && !view.recorder.busy
                        text: qsTr("Finish…")
                        toolTipText: qsTr("Name and save the kept recording")
                        color: VeskDesign.primary
                        weight: Font.DemiBold
                        onClicked: view.recorder.finishUnfinishedTask(view.recorder.keptFolder)
                    }
                    BorderlessButton {
                        objectName: "noticeShowInFolderButton"
                        Layout.alignment: Qt.AlignTop
                        visible: view.recorder.keptFolder !== "" && view.recorder.lastSaved !== ""
                                 && !view.recorder.busy
                        text: qsTr("Show in Folder")
                        color: view.secondary
                        onClicked: view.revealRequested(view.recorder.lastSaved)
                    }
                }
            }
        }

        // feedback: a file that nothing here could show, with its path
        Item {
            id: unopenedBanner
            objectName: "unopenedBanner"
            visible: view.unopenedPath !== ""
            width: parent.width
            height: visible ? unopenedBox.height + 14 : 0

            Rectangle {
                id: unopenedBox
                x: 14
                width: parent.width - 28
                height: unopenedRow.implicitHeight + 24
                radius: 10
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.04)

                RowLayout {
                    id: unopenedRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 6
                    VeskIcon {
                        Layout.alignment: Qt.AlignTop
                        symbol: "info.circle"
                        color: view.secondary
                        size: 13
                    }
                    TextEdit {
                        objectName: "unopenedText"
                        Layout.fillWidth: true
                        text: qsTr("No file manager could show it. It is at %1").arg(view.unopenedPath)
                        color: VeskDesign.primary
                        font.pixelSize: 11
                        wrapMode: TextEdit.WrapAnywhere
                        readOnly: true
                        selectByMouse: true
                        selectionColor: VeskDesign.accent
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    BorderlessButton {
                        objectName: "copyPathButton"
                        Layout.alignment: Qt.AlignTop
                        text: view.unopenedCopied ? qsTr("Copied") : qsTr("Copy")
                        toolTipText: qsTr("Copy the path")
                        color: VeskDesign.primary
                        weight: Font.DemiBold
                        onClicked: {
                            view.copyRequested(view.unopenedPath)
                            view.unopenedCopied = true
                        }
                    }
                }
            }
        }

        // recordings left unfinished by a killed Quillet or an ended session
        Item {
            id: unfinishedRow
            objectName: "unfinishedRow"
            // The recording the notice above keeps is offered there, once.
            readonly property var others: view.recorder.unfinished.filter(
                                              (u) => u.folder !== view.recorder.keptFolder)
            visible: view.ui.tab === 0 && !view.recorder.busy && others.length > 0
            width: parent.width
            height: visible ? unfinishedBox.height + 14 : 0

            Rectangle {
                id: unfinishedBox
                x: 14
                width: parent.width - 28
                height: unfinishedColumn.implicitHeight + 24
                radius: 10
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.04)

                Column {
                    id: unfinishedColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    VeskText {
                        objectName: "unfinishedTitle"
                        // One has a text of its own, so the English reads "1 unfinished
                        // recording" with no English translation loaded.
                        text: unfinishedRow.others.length === 1
                              ? qsTr("1 unfinished recording")
                              : qsTr("%n unfinished recordings", "", unfinishedRow.others.length)
                        color: VeskDesign.primary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                    Repeater {
                        // The newest three; the folder holds the rest.
                        model: unfinishedRow.others.slice(0, 3)
                        delegate: RowLayout {
                            width: unfinishedColumn.width
                            spacing: 10
                            VeskText {
                                Layout.fillWidth: true
                                text: modelData.date + (modelData.length !== ""
                                                        ? " · " + modelData.length : "")
                                color: view.secondary
                                font.pixelSize: 11
                                elide: Text.ElideRight
                            }
                            BorderlessButton {
                                objectName: "finishUnfinished" + index
                                text: qsTr("Finish…")
                                color: view.secondary
                                onClicked: view.recorder.finishUnfinishedTask(modelData.folder)
                            }
                            BorderlessButton {
                                objectName: "showUnfinished" + index
                                text: qsTr("Show in Folder")
                                color: view.secondary
                                onClicked: view.revealRequested(modelData.folder + "/Screen.mp4")
                            }
                        }
                    }
                }
            }
        }

        // feedback: the last screenshot
        Item {
            id: resultRow
            objectName: "resultRow"
            visible: view.feedback === "result" || view.feedback === "notice"
            width: parent.width
            height: visible ? resultBox.height + 14 : 0

            Rectangle {
                id: resultBox
                x: 14
                width: parent.width - 28
                height: Math.max(resultLayout.implicitHeight, 16) + 24
                radius: 10
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.04)

                RowLayout {
                    id: resultLayout
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    VeskIcon {
                        objectName: "resultIcon"
                        Layout.alignment: Qt.AlignTop
                        visible: view.feedback === "result"
                        symbol: "checkmark.circle"
                        color: view.secondary
                        size: 13
                    }
                    VeskText {
                        objectName: "resultText"
                        Layout.fillWidth: true
                        text: view.screenshots.message
                        color: view.secondary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    BorderlessButton {
                        objectName: "showInFolderButton"
                        visible: view.feedback === "result"
                        text: qsTr("Show in Folder")
                        color: view.secondary
                        onClicked: view.revealRequested(view.screenshots.lastURL)
                    }
                }
            }
        }

        // options
        Item {
            visible: view.ui.settings
            width: parent.width
            height: visible ? 1 : 0
            Rectangle {
                x: 18
                width: parent.width - 36
                height: 1
                color: VeskDesign.withAlpha(VeskDesign.primary, 0.1)
            }
        }
        Item {
            id: optionsBox
            visible: view.ui.settings
            width: parent.width
            height: visible ? options.implicitHeight + 36 : 0

            RecorderOptions {
                id: options
                objectName: "options"
                x: 18
                y: 18
                width: parent.width - 36
                view: view
            }
            NumberAnimation {
                id: optionsReveal
                target: options
                property: "opacity"
                from: 0
                to: 1
                duration: 160
                easing.type: Easing.InOutQuad
            }
        }
    }
}
