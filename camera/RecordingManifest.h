#pragma once

#include "CameraPlacement.h"
#include "RecordedCameraClip.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace quillet {

// What a working folder needs beside its files for the recording to be
// finished later, after Quillet was killed or the session ended: what was
// recorded, at which rate, when, and the camera's clips and placements. The
// recorder keeps it as "Recording.json" in the folder while it records. A
// plain value, copied freely; any thread.
struct RecordingManifest {
    bool display = true;
    int fps = 30;
    QDateTime started;
    std::vector<RecordedCameraClip> clips;
    std::vector<CameraPlacement> placements;

    bool operator==(const RecordingManifest&) const = default;

    static QString fileName() { return QStringLiteral("Recording.json"); }

    // Compact JSON. A clip is {"url", "start", "end"} with its file URL.
    QByteArray encode() const;
    // Strict: a missing or mistyped field rejects the document (Error). A
    // clip whose file is not where its URL says is looked for by name in
    // `folder`, which may have been moved since.
    static RecordingManifest decode(const QByteArray& json, const QString& folder);

    // Replaces the folder's manifest whole (Error on failure; the old one
    // then stays).
    void write(const QString& folder) const;
    // The folder's manifest; none when it has none. Throws Error when it
    // cannot be read or decoded.
    static std::optional<RecordingManifest> read(const QString& folder);
};

} // namespace quillet
