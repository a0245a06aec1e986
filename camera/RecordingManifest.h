#pragma once

#include "CameraPlacement.h"
#include "RecordedCameraClip.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace quillet {

// A pause of the recording: where in the movie it was cut, and how long it
// lasted; no length while it still lasts.
struct RecordedPause {
    double at = 0;
    std::optional<double> length;

    bool operator==(const RecordedPause&) const = default;
};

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
    // Every time already leaves the pauses out; they are kept to tell them.
    std::vector<RecordedPause> pauses;

    bool operator==(const RecordingManifest&) const = default;

    static QString fileName() { return QStringLiteral("Recording.json"); }

    // Compact JSON. A clip is {"file", "start", "end"} with the name of its
    // file in the folder; a pause {"at", "length"}, without a length while
    // it lasts. Manifests from before pauses have no "pauses".
    QByteArray encode() const;
    // Strict: a missing or mistyped field rejects the document (Error). A
    // clip is a "Camera-….mov" file of `folder` and nothing else: a path
    // anywhere else is refused, and of a file URL (as earlier manifests
    // wrote them) only the name counts. Documents larger than any recording
    // writes are refused before they are parsed.
    static RecordingManifest decode(const QByteArray& json, const QString& folder);

    // Replaces the folder's manifest whole (Error on failure; the old one
    // then stays).
    void write(const QString& folder) const;
    // The folder's manifest; none when it has none. Throws Error when it
    // cannot be read or decoded, is a link or no plain file, or is larger
    // than any recording writes (refused before it is read). Blocking.
    static std::optional<RecordingManifest> read(const QString& folder);
};

} // namespace quillet
