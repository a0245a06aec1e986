#include "Recording.h"

#include "FolderWatch.h"
#include "capture/CameraClipOutput.h"
#include "capture/CaptureStream.h"
#include "capture/StreamMovieWriter.h"

#include <algorithm>

namespace quillet {

Recording::Recording() = default;

Recording::~Recording() {
    stream.reset();
    movieWriter.reset();
}

std::optional<double> Recording::mediaTime(double hostTime) const {
    if (!annotationClock) {
        return std::nullopt;
    }
    return annotationClock->mediaTime(hostTime - pausedBefore(hostTime));
}

double Recording::pausedBefore(double hostTime) const {
    double total = 0;
    for (const Pause& pause : pauses) {
        if (pause.start < hostTime) {
            total += std::min(pause.end.value_or(hostTime), hostTime) - pause.start;
        }
    }
    return total;
}

} // namespace quillet
