#pragma once

#include "SingleInstance.h"

#include <functional>

namespace quillet {

// What the launcher hands the desktop part once this launch is the running
// instance: a way to route later launches' commands to it. Plain values
// only, since the two halves are built apart.
struct DesktopLaunch {
    std::function<void(SingleInstance::Handler)> setCommandHandler;
};

} // namespace quillet

// The desktop part's one entry: picks the platform, builds the recorder and
// the interface, and runs the event loop until Quit. The launcher has made
// the QApplication. Main thread.
extern "C" int quilletRunDesktop(const quillet::DesktopLaunch* launch);
using QuilletRunDesktop = int (*)(const quillet::DesktopLaunch*);

// The other entry: the drawing layer a recording on a Wayland session starts
// through Xwayland, a process of its own that makes its own application.
extern "C" int quilletRunDrawingLayer(int argc, char** argv);
using QuilletRunDrawingLayer = int (*)(int, char**);
