#pragma once

#include "InputTimeline.h"

#include <QByteArray>
#include <QString>

namespace quillet {

// The "Input.json" sidecar: one compact JSON object holding an input
// timeline, with its version.
class InputDocument {
public:
    static QByteArray encode(const InputTimeline& timeline);

    // Strict: a missing or mistyped field, a newer version, or more entries
    // than a recording makes rejects the whole document (Error).
    static InputTimeline decode(const QByteArray& json);

    // Reads the document at `path`: a plain file, never a link, refused
    // when larger than any recording writes. Blocking; Error naming the file.
    static InputTimeline read(const QString& path);

    // Replaces the file at `path` whole, so a reader (or a kill) never sees
    // half of it; on failure (Error) the file keeps what it held.
    static void write(const InputTimeline& timeline, const QString& path);
};

} // namespace quillet
