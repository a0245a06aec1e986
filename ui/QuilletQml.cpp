#include "QuilletQml.h"

#include "CaptureMenuState.h"
#include "CountdownSetting.h"
#include "StartAtLogin.h"
#include "VeskDesign.h"
#include "VeskIconProvider.h"
#include "VeskMenu.h"

#include <QQmlEngine>

namespace quillet {

namespace {
// Registration is per process; the singleton itself is per engine.
bool registerTypes() {
    constexpr const char* uri = "Quillet.Ui";
    qmlRegisterSingletonType<VeskDesign>(
        uri, 1, 0, "VeskDesign",
        [](QQmlEngine* engine, QJSEngine*) -> QObject* { return new VeskDesign(engine); });
    qmlRegisterType<CaptureMenuState>(uri, 1, 0, "CaptureMenuState");
    qmlRegisterType<VeskMenu>(uri, 1, 0, "VeskMenu");
    qmlRegisterType<StartAtLogin>(uri, 1, 0, "StartAtLogin");
    qmlRegisterType<CountdownSetting>(uri, 1, 0, "CountdownSetting");
    return true;
}
} // namespace

void configureQuilletQml(QQmlEngine& engine) {
    static const bool registered = registerTypes();
    Q_UNUSED(registered);
    engine.addImageProvider(QStringLiteral("vesk"), new VeskIconProvider);
}

VeskDesign* veskDesign(QQmlEngine& engine) {
    return engine.singletonInstance<VeskDesign*>(qmlTypeId("Quillet.Ui", 1, 0, "VeskDesign"));
}

} // namespace quillet
