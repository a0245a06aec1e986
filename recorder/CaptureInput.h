#pragma once

#include <QObject>

namespace quillet {

// The inputs that can be switched while a recording runs, in their raw order.
// A gadget of its own: the quillet namespace carries one meta-object only,
// and another header owns it.
class CaptureInputs {
    Q_GADGET
public:
    enum class Input { systemAudio = 0, microphone, camera, cursor, presentation };
    Q_ENUM(Input)
};

using CaptureInput = CaptureInputs::Input;

} // namespace quillet
