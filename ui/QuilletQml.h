#pragma once

class QQmlEngine;

namespace quillet {

class VeskDesign;

// Makes the interface's QML available to an engine: the Quillet.Ui types
// (VeskDesign, CaptureMenuState, VeskMenu, StartAtLogin), the "vesk" icon images and the
// files under qrc:/quillet/ui/qml.
void configureQuilletQml(QQmlEngine& engine);
// The engine's VeskDesign singleton, made on first use.
VeskDesign* veskDesign(QQmlEngine& engine);

} // namespace quillet
