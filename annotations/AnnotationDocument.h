#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace quillet {

// The "Annotations.json" recovery document: one compact JSON object holding a
// timeline. Numbers are written so that they read back to the same double.
class AnnotationDocument {
public:
    // Throws Error when a number is not finite; nothing partial is returned.
    static QByteArray encode(const AnnotationTimeline& timeline);

    // Strict: the first missing, mistyped or unknown-valued field rejects the
    // whole document (Error). Keys it does not know are ignored. A document
    // holding more than a recording can draw (more mark points than its
    // 100,000 samples, more pointer samples than those and a tool change
    // each) is refused before anything is allocated for its entries.
    static AnnotationTimeline decode(const QByteArray& json);

    // Reads the document at `path` and decodes it: a plain file, never a
    // link, refused before it is read when it is larger than any recording
    // writes. `progress` hears the fraction read. Blocking; Error on any
    // failure, naming the file.
    static AnnotationTimeline read(const QString& path,
                                   const std::function<void(double)>& progress = {});

    // Encodes, then replaces the file at path whole, so a reader never sees a
    // half-written document. On any failure (Error) the file keeps its
    // previous content.
    static void write(const AnnotationTimeline& timeline, const QString& path);
};

} // namespace quillet
