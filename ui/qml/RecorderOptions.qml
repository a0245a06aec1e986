import QtQuick
import QtQuick.Layouts
import Quillet.Design
import Quillet.Ui
import "qrc:/quillet/design/qml"

// The expandable options of the capture panel: the settings of the current
// capture type, the device choices and the footer.
ColumnLayout {
    id: options

    required property Item view
    readonly property var recorder: view.recorder
    readonly property var screenshots: view.screenshots
    // The keyboard shortcuts' settings; null where the application gave none.
    readonly property var shortcuts: view.shortcuts
    readonly property bool screenshotTab: view.ui.tab === 1
    readonly property color secondary: view.secondary

    function deviceName(devices, id, fallback) {
        for (let i = 0; i < devices.length; ++i) {
            if (devices[i].id === id)
                return devices[i].name
        }
        return fallback
    }

    function deviceEntries(devices, fallback) {
        let entries = [{ text: fallback, value: "" }]
        for (let i = 0; i < devices.length; ++i)
            entries.push({ text: devices[i].name, value: devices[i].id })
        return entries
    }

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        VeskText {
            objectName: "optionsHeader"
            text: options.screenshotTab ? qsTr("Screenshot options") : qsTr("Recording options")
            color: VeskDesign.primary
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        VeskText {
            objectName: "liveNote"
            visible: options.recorder.recording
            text: qsTr("Inputs can change live")
            color: options.secondary
            font.pixelSize: 10
        }
    }

    // Screenshot tab
    RowLayout {
        visible: options.screenshotTab
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "keyboard"
            text: qsTr("Triple Alt selects an area")
        }
        Item { Layout.fillWidth: true }
        SymbolLabel {
            objectName: "shortcutEnabled"
            visible: options.screenshots.shortcutReady
            symbol: "checkmark"
            text: qsTr("Enabled")
            color: options.secondary
        }
        PushButton {
            objectName: "enableShortcutButton"
            visible: !options.screenshots.shortcutReady
            text: qsTr("Enable shortcut")
            onClicked: options.screenshots.enableShortcut()
        }
    }
    RowLayout {
        // Only a desk of several monitors has a choice to make.
        visible: options.screenshotTab && Qt.application.screens.length > 1
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "rectangle"
            text: qsTr("Screen takes every monitor")
        }
        Item { Layout.fillWidth: true }
        VeskSwitch {
            objectName: "everyMonitorSwitch"
            title: qsTr("Screen takes every monitor")
            value: options.screenshots.everyMonitor
            enabled: !options.screenshots.capturing
            onToggleRequested: (value) => options.screenshots.everyMonitor = value
        }
    }
    VeskText {
        visible: options.screenshotTab
        Layout.fillWidth: true
        text: qsTr("Screenshots save to Pictures / Quillet and copy to your clipboard.")
        color: options.secondary
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    // Record tab
    RowLayout {
        visible: !options.screenshotTab
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "cursorarrow"
            text: qsTr("Show cursor")
        }
        Item { Layout.fillWidth: true }
        VeskSwitch {
            objectName: "cursorSwitch"
            title: qsTr("Show cursor")
            value: options.recorder.cursor
            enabled: !options.recorder.changingControls
                     && !(options.recorder.busy && !options.recorder.recording)
            onToggleRequested: (value) => options.view.liveWrite("cursor", 3, value)
        }
    }
    RowLayout {
        visible: !options.screenshotTab
        Layout.fillWidth: true
        // Every row's label starts after a symbol, so the texts line up.
        SymbolLabel {
            symbol: "timer"
            text: qsTr("Frame rate")
        }
        Item { Layout.fillWidth: true }
        Row {
            objectName: "frameRate"
            spacing: 2
            enabled: !options.recorder.busy
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Frame rate")
            Repeater {
                model: [30, 60]
                VeskChoiceButton {
                    required property int modelData
                    objectName: "fps" + modelData
                    title: qsTr("%1 fps").arg(modelData)
                    selected: options.recorder.fps === modelData
                    onClicked: options.recorder.fps = modelData
                }
            }
        }
    }
    RowLayout {
        visible: !options.screenshotTab && options.recorder.microphone
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "mic.fill"
            text: qsTr("Microphone")
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        MenuButton {
            id: micPicker
            objectName: "micPicker"
            Layout.maximumWidth: 300
            enabled: !options.recorder.busy
            text: options.visible && options.recorder.microphone
                  ? options.deviceName(options.recorder.mics, options.recorder.micID, qsTr("Default microphone"))
                  : qsTr("Default microphone")
            Accessible.name: qsTr("Microphone")
            Accessible.description: text
            onClicked: micMenu.popup(micPicker,
                                     options.deviceEntries(options.recorder.mics, qsTr("Default microphone")),
                                     options.recorder.micID)
            VeskMenu {
                id: micMenu
                title: qsTr("Microphone")
                checkable: true
                onTriggered: (value) => options.recorder.micID = value
            }
        }
    }
    RowLayout {
        visible: !options.screenshotTab && options.recorder.camera
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "video.fill"
            text: qsTr("Camera")
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
        MenuButton {
            id: cameraPicker
            objectName: "cameraPicker"
            Layout.maximumWidth: 300
            enabled: !options.recorder.busy
            text: options.visible && options.recorder.camera
                  ? options.deviceName(options.recorder.cameras, options.recorder.cameraID, qsTr("Default camera"))
                  : qsTr("Default camera")
            Accessible.name: qsTr("Camera")
            Accessible.description: text
            onClicked: cameraMenu.popup(cameraPicker,
                                        options.deviceEntries(options.recorder.cameras, qsTr("Default camera")),
                                        options.recorder.cameraID)
            VeskMenu {
                id: cameraMenu
                title: qsTr("Camera")
                checkable: true
                onTriggered: (value) => options.recorder.cameraID = value
            }
        }
    }
    RowLayout {
        visible: !options.screenshotTab
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "timer"
            text: qsTr("Countdown")
        }
        Item { Layout.fillWidth: true }
        Row {
            objectName: "countdown"
            spacing: 2
            enabled: !options.recorder.busy
            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Countdown")
            Repeater {
                model: [0, 3, 5, 10]
                VeskChoiceButton {
                    required property int modelData
                    objectName: "countdown" + modelData
                    title: modelData === 0 ? qsTr("Off") : qsTr("%1 s").arg(modelData)
                    selected: countdown.seconds === modelData
                    onClicked: countdown.seconds = modelData
                }
            }
        }
    }
    CountdownSetting {
        id: countdown
    }
    RowLayout {
        visible: !options.screenshotTab
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "keyboard"
            text: qsTr("Show typed text")
        }
        Item { Layout.fillWidth: true }
        VeskSwitch {
            objectName: "typedTextSwitch"
            title: qsTr("Show typed text")
            value: typedText.on
            enabled: !options.recorder.busy
            onToggleRequested: (value) => typedText.on = value
        }
    }
    VeskText {
        objectName: "typedTextNote"
        visible: !options.screenshotTab
        Layout.fillWidth: true
        text: qsTr("Shortcuts like Ctrl + C are always kept for the movie's key captions. Typed text is kept only when this is on, and a password you type would be kept with it.")
        color: options.secondary
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    TypedTextSetting {
        id: typedText
    }
    VeskText {
        objectName: "recordingNote"
        visible: !options.screenshotTab
        Layout.fillWidth: true
        text: options.recorder.recording ? qsTr("Source, devices, and frame rate stay fixed until you stop.")
                                         : qsTr("Drawing tools use 60 fps for smoother motion. Inputs reset after saving.")
        color: options.secondary
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    RowLayout {
        visible: !options.screenshotTab
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "video.fill"
            text: qsTr("Open the finish window after recording")
        }
        Item { Layout.fillWidth: true }
        VeskSwitch {
            objectName: "finishWindowSwitch"
            title: qsTr("Open the finish window after recording")
            value: finishWindow.enabled
            onToggleRequested: (value) => finishWindow.enabled = value
        }
    }
    FinishWindowSetting {
        id: finishWindow
    }

    // Both tabs: the keys that work in every application.
    VeskText {
        visible: options.shortcuts !== null
        text: qsTr("Keyboard shortcuts")
        color: VeskDesign.primary
        font.pixelSize: 12
    }
    Repeater {
        model: options.shortcuts ? options.shortcuts.rows : []
        ColumnLayout {
            id: shortcutRow
            required property var modelData
            required property int index
            // Waiting for the combination to press.
            property bool listening: false
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                SymbolLabel {
                    symbol: "keyboard"
                    text: shortcutRow.modelData.title
                }
                Item { Layout.fillWidth: true }
                PushButton {
                    id: keyButton
                    objectName: "shortcutKey" + shortcutRow.index
                    text: shortcutRow.listening ? qsTr("Press keys…")
                          : shortcutRow.modelData.key !== "" ? shortcutRow.modelData.key : qsTr("None")
                    Accessible.name: shortcutRow.modelData.title
                    Accessible.description: text
                    onClicked: {
                        shortcutRow.listening = true
                        forceActiveFocus()
                    }
                    onActiveFocusChanged: if (!activeFocus) shortcutRow.listening = false
                    Keys.onPressed: (event) => {
                        if (!shortcutRow.listening)
                            return
                        event.accepted = true
                        if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier)
                            shortcutRow.listening = false
                        else if (options.shortcuts.press(shortcutRow.index, event.key, event.modifiers))
                            shortcutRow.listening = false
                    }
                }
                BorderlessButton {
                    objectName: "shortcutClear" + shortcutRow.index
                    visible: shortcutRow.modelData.key !== ""
                    text: qsTr("Clear")
                    color: options.secondary
                    Accessible.name: qsTr("Clear %1").arg(shortcutRow.modelData.title)
                    onClicked: options.shortcuts.clear(shortcutRow.index)
                }
            }
            RowLayout {
                visible: shortcutRow.modelData.message !== ""
                Layout.fillWidth: true
                VeskText {
                    objectName: "shortcutMessage" + shortcutRow.index
                    Layout.fillWidth: true
                    text: shortcutRow.modelData.message
                    color: shortcutRow.modelData.command !== "" ? options.secondary : VeskDesign.errorText
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                PushButton {
                    objectName: "shortcutCopy" + shortcutRow.index
                    visible: shortcutRow.modelData.command !== ""
                    text: qsTr("Copy command")
                    Accessible.name: qsTr("Copy %1").arg(shortcutRow.modelData.command)
                    onClicked: options.view.copyRequested(shortcutRow.modelData.command)
                }
            }
        }
    }

    // Both tabs: starting with the desktop session.
    RowLayout {
        Layout.fillWidth: true
        SymbolLabel {
            symbol: "power"
            text: qsTr("Start Quillet when you log in")
        }
        Item { Layout.fillWidth: true }
        VeskSwitch {
            objectName: "startAtLoginSwitch"
            title: qsTr("Start Quillet when you log in")
            value: loginStart.enabled
            onToggleRequested: (value) => loginStart.enabled = value
        }
    }
    VeskText {
        objectName: "startAtLoginError"
        visible: loginStart.error !== ""
        Layout.fillWidth: true
        text: loginStart.error
        color: VeskDesign.errorText
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    // What the disk says, whoever changed it since the options last opened.
    StartAtLogin {
        id: loginStart
    }
    onVisibleChanged: if (visible) loginStart.refresh()

    // Both tabs: which Quillet this is.
    RowLayout {
        Layout.fillWidth: true
        VeskText {
            text: qsTr("About")
            color: VeskDesign.primary
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        VeskText {
            objectName: "aboutVersion"
            text: qsTr("Quillet %1").arg(Qt.application.version)
            color: options.secondary
            font.pixelSize: 11
        }
    }

    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: VeskDesign.withAlpha(VeskDesign.primary, 0.1)
    }

    // Footer
    RowLayout {
        Layout.fillWidth: true
        MenuButton {
            id: permissions
            objectName: "permissionsMenu"
            text: qsTr("Permissions")
            leadingSymbol: "lock"
            color: options.secondary
            pixelSize: 11
            weight: Font.Normal
            onClicked: permissionsMenu.popup(permissions,
                                             [{ text: qsTr("Camera…"), value: "Camera" },
                                              { text: qsTr("Microphone…"), value: "Microphone" },
                                              { text: qsTr("Optional keyboard shortcut…"), value: "shortcut" }])
            VeskMenu {
                id: permissionsMenu
                title: qsTr("Permissions")
                onTriggered: (value) => {
                    if (value === "shortcut")
                        options.screenshots.enableShortcut()
                    else
                        options.recorder.openPrivacy(value)
                }
            }
        }
        Item { Layout.fillWidth: true }
        BorderlessButton {
            objectName: "quitButton"
            text: qsTr("Quit Quillet")
            color: options.secondary
            enabled: !options.recorder.busy && !options.screenshots.capturing
            onClicked: options.view.quitRequested()
        }
    }
}
