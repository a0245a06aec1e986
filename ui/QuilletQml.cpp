#include "QuilletQml.h"

#include "CaptureMenuState.h"
#include "CountdownSetting.h"
#include "FinishWindowSetting.h"
#include "StartAtLogin.h"
#include "design/DesignQml.h"
#include "input/TypedTextSetting.h"

#include <QQmlEngine>

namespace quillet {

namespace {
// Registration is per process.
bool registerTypes() {
    constexpr const char* uri = "Quillet.Ui";
    qmlRegisterType<CaptureMenuState>(uri, 1, 0, "CaptureMenuState");
    qmlRegisterType<StartAtLogin>(uri, 1, 0, "StartAtLogin");
    qmlRegisterType<CountdownSetting>(uri, 1, 0, "CountdownSetting");
    qmlRegisterType<FinishWindowSetting>(uri, 1, 0, "FinishWindowSetting");
    qmlRegisterType<TypedTextSetting>(uri, 1, 0, "TypedTextSetting");
    return true;
}
} // namespace

void configureQuilletQml(QQmlEngine& engine) {
    static const bool registered = registerTypes();
    Q_UNUSED(registered);
    configureDesignQml(engine);
}

} // namespace quillet
