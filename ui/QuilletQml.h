#pragma once

class QQmlEngine;

namespace quillet {

// Makes the interface's QML available to an engine: the Vesk components
// (configureDesignQml), the Quillet.Ui types (CaptureMenuState, StartAtLogin)
// and the files under qrc:/quillet/ui/qml.
void configureQuilletQml(QQmlEngine& engine);

} // namespace quillet
