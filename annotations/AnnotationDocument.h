#pragma once

#include "annotations/AnnotationTimeline.h"

#include <QByteArray>
#include <QString>

namespace quillet {

// The "Annotations.json" recovery document: one compact JSON object holding a
// timeline. Numbers are written so that they read back to the same double.
class AnnotationDocument {
public:
    // Throws Error when a number is not finite; nothing partial is returned.
    static QByteArray encode(const AnnotationTimeline& timeline);

    // Strict: the first missing, mistyped or unknown-valued field rejects the
    // whole document (Error). Keys it does not know are ignored.
    static AnnotationTimeline decode(const QByteArray& json);

    // Encodes, then replaces the file at path whole, so a reader never sees a
    // half-written document. On any failure (Error) the file keeps its
    // previous content.
    static void write(const AnnotationTimeline& timeline, const QString& path);
};

} // namespace quillet
