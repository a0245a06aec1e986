#pragma once

#include "DesktopEntry.h"

#include <QString>
#include <memory>

namespace quillet {

// The desktop part, loaded only by the launch that becomes the running
// instance: it carries FFmpeg and the capture stacks, some two hundred
// libraries whose loading would otherwise slow every short-lived launch
// (a command to the running instance, --version) by a tenth of a second.
// Looked for beside the program (a build folder), then in the library folder
// of the installation the program sits in. Main thread; kept loaded to the
// end of the process.
class DesktopModule {
public:
    // Null with `error` set when it cannot be found or loaded.
    static std::unique_ptr<DesktopModule> load(const QString& programFolder, QString* error);

    ~DesktopModule();
    DesktopModule(const DesktopModule&) = delete;
    DesktopModule& operator=(const DesktopModule&) = delete;

    QuilletRunDesktop entry() const { return m_entry; }
    QuilletRunDrawingLayer drawingLayerEntry() const { return m_drawingLayerEntry; }

private:
    DesktopModule(void* handle, QuilletRunDesktop entry, QuilletRunDrawingLayer drawingLayerEntry)
        : m_handle(handle)
        , m_entry(entry)
        , m_drawingLayerEntry(drawingLayerEntry) {}

    void* m_handle;
    QuilletRunDesktop m_entry;
    QuilletRunDrawingLayer m_drawingLayerEntry;
};

} // namespace quillet
