#pragma once

#include "capture/MovieFileWriter.h"

#include <memory>
#include <vector>

namespace quillet::test {

// Passes everything to the real writer and keeps its inputs, so that frames
// fed faster than real time can wait for room as a live stream never needs to.
// Owned by the thread that feeds it.
struct InputKeepingWriter : MovieFileWriter {
    std::unique_ptr<MovieFileWriter> inner;
    std::vector<std::shared_ptr<MovieWriterInput>> inputs;

    explicit InputKeepingWriter(std::unique_ptr<MovieFileWriter> w)
        : inner(std::move(w)) {}
    std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings& s) override {
        inputs.push_back(inner->makeVideoInput(s));
        return inputs.back();
    }
    std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& s) override {
        inputs.push_back(inner->makeAudioInput(s));
        return inputs.back();
    }
    bool canAddInput(const MovieWriterInput& i) const override { return inner->canAddInput(i); }
    void addInput(std::shared_ptr<MovieWriterInput> i) override { inner->addInput(std::move(i)); }
    bool startWriting() override { return inner->startWriting(); }
    void startSession(MediaTime t) override { inner->startSession(t); }
    void endSession(MediaTime t) override { inner->endSession(t); }
    void finishWriting(std::function<void()> c) override { inner->finishWriting(std::move(c)); }
    void cancelWriting() override { inner->cancelWriting(); }
    void holdClock(bool held) override { inner->holdClock(held); }
    MovieWriterStatus status() const override { return inner->status(); }
    std::optional<Error> error() const override { return inner->error(); }
};

} // namespace quillet::test
