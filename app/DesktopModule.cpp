#include "DesktopModule.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace quillet {

std::unique_ptr<DesktopModule> DesktopModule::load(const QString& programFolder, QString* error) {
    const QDir folder(programFolder);
    const QStringList places = {folder.filePath(QStringLiteral(QUILLET_DESKTOP_MODULE)),
                                folder.filePath(QStringLiteral(QUILLET_DESKTOP_MODULE_INSTALLED))};
    for (const QString& place : places) {
        if (!QFileInfo(place).isFile()) {
            continue;
        }
        // Never unloaded: Qt keeps pointers into it (meta-objects, plugins)
        // until the process ends.
        void* handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_NODELETE);
        if (handle == nullptr) {
            *error = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        auto* entry = reinterpret_cast<QuilletRunDesktop>(dlsym(handle, "quilletRunDesktop"));
        auto* drawingLayerEntry =
            reinterpret_cast<QuilletRunDrawingLayer>(dlsym(handle, "quilletRunDrawingLayer"));
        if (entry == nullptr || drawingLayerEntry == nullptr) {
            *error = place + QStringLiteral(": no entry");
            dlclose(handle);
            return nullptr;
        }
        return std::unique_ptr<DesktopModule>(new DesktopModule(handle, entry, drawingLayerEntry));
    }
    *error = places.join(QStringLiteral(" or ")) + QStringLiteral(" not found");
    return nullptr;
}

DesktopModule::~DesktopModule() {
    dlclose(m_handle);
}

} // namespace quillet
