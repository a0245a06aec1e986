#pragma once

class QQmlEngine;

namespace quillet {

class VeskDesign;

// Makes the Vesk components available to an engine: the Quillet.Design types
// (VeskDesign, VeskMenu), the "vesk" icon images and the component files
// under qrc:/quillet/design/qml, which a QML file imports by that path.
// Main thread, as every engine.
void configureDesignQml(QQmlEngine& engine);
// The engine's VeskDesign singleton, made on first use.
VeskDesign* veskDesign(QQmlEngine& engine);

} // namespace quillet
