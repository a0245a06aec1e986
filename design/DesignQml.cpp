#include "DesignQml.h"

#include "VeskDesign.h"
#include "VeskIconProvider.h"
#include "VeskMenu.h"

#include <QQmlEngine>

namespace quillet {

namespace {
constexpr const char* designUri = "Quillet.Design";

// Registration is per process; the singleton itself is per engine.
bool registerTypes() {
    qmlRegisterSingletonType<VeskDesign>(
        designUri, 1, 0, "VeskDesign",
        [](QQmlEngine* engine, QJSEngine*) -> QObject* { return new VeskDesign(engine); });
    qmlRegisterType<VeskMenu>(designUri, 1, 0, "VeskMenu");
    return true;
}
} // namespace

void configureDesignQml(QQmlEngine& engine) {
    static const bool registered = registerTypes();
    Q_UNUSED(registered);
    engine.addImageProvider(QStringLiteral("vesk"), new VeskIconProvider);
}

VeskDesign* veskDesign(QQmlEngine& engine) {
    return engine.singletonInstance<VeskDesign*>(qmlTypeId(designUri, 1, 0, "VeskDesign"));
}

} // namespace quillet
