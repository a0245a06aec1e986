/*
 * Lends the shell to the capture, which keeps a reference.
 */
#include "X11Platform.h"

namespace quillet {

X11Platform::X11Platform()
    : m_capture(m_shell) {}

X11Platform::~X11Platform() = default;

} // namespace quillet
