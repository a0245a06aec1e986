#pragma once

#include "capture/MovieFileWriter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test {

// A file writer that does what the test says and records what it was asked.
struct ScriptedMovieFileWriter : MovieFileWriter {
    struct Input : MovieWriterInput {
        ScriptedMovieFileWriter& owner;
        bool isVideo;
        bool realTime = false;
        bool finished = false;
        // Calls of isReadyForMoreMediaData that answer false before it
        // answers true; negative means never ready.
        int notReadyFor = 0;
        bool failAppend = false;
        // Thrown by append as a library's own exception (not an Error).
        std::optional<std::string> throwOnAppend;
        std::vector<SampleBuffer> appended;

        Input(ScriptedMovieFileWriter& o, bool video)
            : owner(o)
            , isVideo(video) {}
        void setExpectsMediaDataInRealTime(bool r) override { realTime = r; }
        bool isReadyForMoreMediaData() const override {
            auto* self = const_cast<Input*>(this);
            if (self->notReadyFor < 0) {
                return false;
            }
            if (self->notReadyFor > 0) {
                --self->notReadyFor;
                return false;
            }
            return !finished;
        }
        bool append(const SampleBuffer& s) override {
            if (throwOnAppend) {
                throw std::runtime_error(*throwOnAppend);
            }
            if (failAppend) {
                if (owner.appendError) {
                    owner.currentError = owner.appendError;
                    owner.currentStatus = MovieWriterStatus::failed;
                }
                return false;
            }
            appended.push_back(s);
            owner.log.push_back(isVideo ? "append video" : "append audio");
            return true;
        }
        void markAsFinished() override {
            finished = true;
            owner.log.push_back(this == owner.inputs[0].get()   ? "finish video"
                                : this == owner.inputs[1].get() ? "finish audio"
                                                                : "finish microphone");
        }
    };

    // Script
    int refuseInput = -1; // index of the input canAddInput refuses
    bool startFails = false;
    std::optional<Error> startError;
    std::optional<Error> appendError;
    // The default, writing, switches this off. Another value becomes the answer of status() once
    // the second input is finished.
    MovieWriterStatus statusAtFinish = MovieWriterStatus::writing;
    std::optional<Error> errorAtFinish;
    MovieWriterStatus completionStatus = MovieWriterStatus::completed;
    std::optional<Error> completionError;

    // Record
    std::vector<std::shared_ptr<Input>> inputs;
    std::vector<VideoSettings> videoSettings;
    std::vector<AudioSettings> audioSettings;
    std::vector<std::string> log;
    std::optional<MediaTime> sessionStart, sessionEnd;
    bool cancelled = false;
    MovieWriterStatus currentStatus = MovieWriterStatus::unknown;
    std::optional<Error> currentError;
    std::thread completer;

    ~ScriptedMovieFileWriter() override {
        // Destroying a joinable std::thread ends the program, and this thread uses the object's
        // fields, so it must be joined before they go.
        if (completer.joinable()) {
            completer.join();
        }
    }

    Input& video() { return *inputs.at(0); }
    Input& audio() { return *inputs.at(1); }
    Input& microphone() { return *inputs.at(2); }

    std::shared_ptr<MovieWriterInput> makeVideoInput(const VideoSettings& s) override {
        videoSettings.push_back(s);
        inputs.push_back(std::make_shared<Input>(*this, true));
        return inputs.back();
    }
    std::shared_ptr<MovieWriterInput> makeAudioInput(const AudioSettings& s) override {
        audioSettings.push_back(s);
        inputs.push_back(std::make_shared<Input>(*this, false));
        return inputs.back();
    }
    bool canAddInput(const MovieWriterInput& input) const override {
        // at() throws when the refused input does not exist yet, so with refuseInput at 2 all
        // three inputs must be made before the first question.
        return refuseInput < 0 || inputs.at(static_cast<size_t>(refuseInput)).get() != &input;
    }
    void addInput(std::shared_ptr<MovieWriterInput>) override { log.push_back("add"); }
    bool startWriting() override {
        if (startFails) {
            currentStatus = MovieWriterStatus::failed;
            currentError = startError;
            return false;
        }
        currentStatus = MovieWriterStatus::writing;
        return true;
    }
    void startSession(MediaTime t) override { sessionStart = t; }
    void endSession(MediaTime t) override {
        sessionEnd = t;
        log.push_back("end session");
    }
    void finishWriting(std::function<void()> completion) override {
        log.push_back("finish writing");
        // Answers from another thread, as a real writer does.
        completer = std::thread([this, completion] {
            // Status and error are set before the completion runs, because the code it wakes may
            // read both at once.
            currentStatus = completionStatus;
            currentError = completionError;
            completion();
        });
    }
    void cancelWriting() override {
        cancelled = true;
        log.push_back("cancel");
        // A file that has already failed or completed keeps that status.
        if (currentStatus == MovieWriterStatus::writing) {
            currentStatus = MovieWriterStatus::cancelled;
        }
    }
    MovieWriterStatus status() const override {
        if (currentStatus == MovieWriterStatus::writing &&
            statusAtFinish != MovieWriterStatus::writing && !inputs.empty() &&
            inputs[1]->finished) {
            return statusAtFinish;
        }
        return currentStatus;
    }
    std::optional<Error> error() const override {
        // Follows the computed status, so errorAtFinish appears only while status() gives the
        // scripted value.
        if (status() == statusAtFinish && statusAtFinish != MovieWriterStatus::writing &&
            errorAtFinish) {
            return errorAtFinish;
        }
        return currentError;
    }
};

} // namespace quillet::test
