#pragma once

#include <string>

namespace quillet::ffmpeg {

// Encoder choices of the FFmpeg writer. The product uses the defaults; the
// benchmarks compare others.
struct FFmpegWriterOptions {
    // The x264 preset: veryfast is the fastest one that keeps macroblock-tree
    // rate control, which is worth about 5 dB on screen content (see the
    // writer benchmark).
    std::string preset = "veryfast";
    std::string tune;
    // x264 threads; 0 chooses from the cores the process may use (at most 6).
    int threads = 0;
    // Threads share each picture (slices) rather than each taking pictures
    // of their own: a frame thread keeps about 25 MB of pictures at 1080p,
    // which with six of them was most of a recording's memory, while the
    // slices cost nothing measurable in quality on screen content, give the
    // lowest delay and, on two cores, the same CPU time (the writer
    // benchmark compares both).
    bool slicedThreads = true;
    // Rewrite the recording file as a plain MPEG-4 with its index at the
    // front when finishing. Off, the file stays fragmented.
    bool finalize = true;
    // Encode a picture that stays on screen once more at a finer quantiser,
    // so a still screen is sharp. Tests of exact frame lists turn it off.
    bool refineStillPictures = true;
    // Cut a fragment after every video frame: the hardest case for keeping
    // frame times across fragments, for tests.
    bool fragmentEveryFrame = false;
};

} // namespace quillet::ffmpeg
