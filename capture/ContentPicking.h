#pragma once

#include "ContentPicker.h"
#include "base/Task.h"

#include <optional>

namespace quillet {

// The one answer of a picker presentation.
struct PickerAnswer {
    enum class Kind { picked, cancelled, failed };
    Kind kind = Kind::cancelled;
    ContentFilter filter;       // picked
    std::optional<Error> error; // failed
};

// Presents the picker in `style` and resumes on the main thread with its
// answer. Only the first answer counts; later ones (a second update, a
// cancel after a pick) are not heard. If the awaiting task goes away first,
// the presentation's answer is dropped. Main thread.
Task<PickerAnswer> pickContent(ContentPicker& picker, PickerMode style);

} // namespace quillet
