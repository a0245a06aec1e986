#pragma once

#include "ContentFilter.h"
#include "base/Error.h"

#include <QRectF>
#include <QStringList>
#include <optional>
#include <vector>

namespace quillet {

// A display, a window, or a rectangle of a display dragged over it.
enum class PickerMode { singleDisplay, singleWindow, singleArea };

struct PickerConfiguration {
    std::vector<PickerMode> allowedModes;
    // Applications whose windows are never offered (ours).
    QStringList excludedApplicationIDs;
    bool allowsChangingSelectedContent = false;
    // Whether the capture will start with the cursor shown, for pickers that
    // must settle it when the content is chosen; none leaves it to them.
    std::optional<bool> showsCursor;
    // The frame rate the capture will be made at, for pickers that open the
    // stream when the content is chosen; none leaves it to them.
    std::optional<int> framesPerSecond;
    // The area offered again in an area pick (the last one recorded), in
    // global logical pixels; none offers nothing.
    std::optional<QRectF> offeredArea;
};

// Gets exactly one answer per presentation, on any thread.
class PickerObserver {
public:
    virtual ~PickerObserver() = default;
    virtual void pickerDidCancel() = 0;
    virtual void pickerDidUpdate(const ContentFilter& filter) = 0;
    virtual void pickerStartDidFail(const Error& error) = 0;
};

// The picker that lets the user point at a display or a window. One per process.
class ContentPicker {
public:
    virtual ~ContentPicker() = default;
    virtual void addObserver(PickerObserver* observer) = 0;
    virtual void removeObserver(PickerObserver* observer) = 0;
    virtual void setDefaultConfiguration(const PickerConfiguration& configuration) = 0;
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // The answer arrives later through the observers.
    virtual void present(PickerMode style) = 0;
};

} // namespace quillet
