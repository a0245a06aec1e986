#pragma once

#include "SampleBuffer.h"
#include "base/Error.h"
#include "base/MediaTime.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quillet {

struct VideoSettings {
    int width = 0;
    int height = 0;
    int64_t averageBitRate = 0;
    int expectedFrameRate = 30;
    int maxKeyFrameInterval = 60;
};

struct AudioSettings {
    int sampleRate = 48000;
    int channels = 2;
    int bitRate = 192000;
    // The track's name as players and editors show it ("System audio").
    QString title;
};

// One track of a movie file writer. Each input has a small bounded queue
// drained by its encoder: ready means the queue has room.
class MovieWriterInput {
public:
    virtual ~MovieWriterInput() = default;
    virtual void setExpectsMediaDataInRealTime(bool realTime) = 0;
    virtual bool isReadyForMoreMediaData() const = 0;
    // False when the sample could not be taken; the writer's error says why.
    virtual bool append(const SampleBuffer& sample) = 0;
    virtual void markAsFinished() = 0;
};

enum class MovieWriterStatus { unknown, writing, completed, failed, cancelled };

// An MPEG-4 file writer with H.264 and AAC inputs, in the order of operations
// of a classic asset writer: add inputs, start writing, start a session at a
// media time, append, end the session, finish (or cancel).
class MovieFileWriter {
public:
    virtual ~MovieFileWriter() = default;

    virtual std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings& settings) = 0;
    virtual std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& settings) = 0;
    virtual bool canAddInput(const MovieWriterInput& input) const = 0;
    virtual void addInput(std::shared_ptr<MovieWriterInput> input) = 0;

    virtual bool startWriting() = 0;
    virtual void startSession(MediaTime sourceTime) = 0;
    virtual void endSession(MediaTime sourceTime) = 0;
    // The completion runs once, on any thread, after the file is complete or
    // has failed; status() and error() then tell which.
    virtual void finishWriting(std::function<void()> completion) = 0;
    virtual void cancelWriting() = 0;
    // While held (a pause), the recording's clock stands still: the time
    // that passes is not filled with silence, so the sound after the hold
    // goes on where the sound before it ended. Nothing where the writer has
    // no such clock.
    virtual void holdClock(bool held) { (void)held; }

    virtual MovieWriterStatus status() const = 0;
    virtual std::optional<Error> error() const = 0;
};

} // namespace quillet
