#pragma once

#include <QObject>
#include <QString>

namespace quillet {

Q_NAMESPACE

// What a screenshot takes; the string names are the panel's labels.
enum class ScreenshotMode { area = 0, window, screen };
Q_ENUM_NS(ScreenshotMode)

inline QString screenshotModeName(ScreenshotMode mode) {
    switch (mode) {
    case ScreenshotMode::area:
        return QStringLiteral("Area");
    case ScreenshotMode::window:
        return QStringLiteral("Window");
    case ScreenshotMode::screen:
        return QStringLiteral("Screen");
    }
    return {};
}

} // namespace quillet
