/*
 * Wraps a movie file writer so that calls go through unchanged while appends to the video input
 * are counted. Inputs made by the real writer are handed out inside a counting shell, and the
 * shell is taken off again when it comes back through canAddInput or addInput. The shell of the
 * video input holds a pointer to the counter in the outer writer, so that writer must outlive any
 * append to it.
 */
#pragma once

#include "capture/MovieFileWriter.h"

#include <atomic>
#include <memory>

namespace quillet::bench {

// Passes everything to a real movie file writer and counts the video frames
// it took, so a benchmark can tell what the writer dropped.
struct CountingFileWriter : MovieFileWriter {
    struct Input : MovieWriterInput {
        std::shared_ptr<MovieWriterInput> inner;
        // Null for audio inputs, which are passed through uncounted.
        std::atomic<int64_t>* taken = nullptr;
        void setExpectsMediaDataInRealTime(bool r) override {
            inner->setExpectsMediaDataInRealTime(r);
        }
        bool isReadyForMoreMediaData() const override { return inner->isReadyForMoreMediaData(); }
        bool append(const SampleBuffer& s) override {
            if (taken) {
                ++*taken;
            }
            return inner->append(s);
        }
        void markAsFinished() override { inner->markAsFinished(); }
    };

    explicit CountingFileWriter(std::unique_ptr<MovieFileWriter> writer)
        : inner(std::move(writer)) {}

    std::unique_ptr<MovieFileWriter> inner;
    // Atomic because the thread that reads the count need not be the one that appends.
    std::atomic<int64_t> videoTaken{0};
    // The video input, for a feeder that waits until it is ready.
    std::shared_ptr<MovieWriterInput> video;

    std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings& s) override {
        video = wrap(inner->makeVideoInput(s), &videoTaken);
        return video;
    }
    std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& s) override {
        return wrap(inner->makeAudioInput(s), nullptr);
    }
    bool canAddInput(const MovieWriterInput& i) const override {
        // The real writer has to see the input it made, not the shell. The cast is unchecked, so
        // only inputs from this class's make methods may be passed here or to addInput.
        return inner->canAddInput(*static_cast<const Input&>(i).inner);
    }
    void addInput(std::shared_ptr<MovieWriterInput> i) override {
        inner->addInput(std::static_pointer_cast<Input>(i)->inner);
    }
    bool startWriting() override { return inner->startWriting(); }
    void startSession(MediaTime t) override { inner->startSession(t); }
    void endSession(MediaTime t) override { inner->endSession(t); }
    void finishWriting(std::function<void()> c) override { inner->finishWriting(std::move(c)); }
    void cancelWriting() override { inner->cancelWriting(); }
    MovieWriterStatus status() const override { return inner->status(); }
    std::optional<Error> error() const override { return inner->error(); }

private:
    static std::shared_ptr<MovieWriterInput> wrap(std::shared_ptr<MovieWriterInput> i,
                                                  std::atomic<int64_t>* taken) {
        auto w = std::make_shared<Input>();
        w->inner = std::move(i);
        w->taken = taken;
        return w;
    }
};

} // namespace quillet::bench
