#pragma once

#include "RunTask.h"
#include "ScriptedCapturePlatform.h"
#include "base/HostClock.h"
#include "recorder/Recorder.h"
#include "support/CurrentRecording.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillet::test {

// An indicator that only counts itself.
struct CountingIndicator : RecordingIndicator {
    explicit CountingIndicator(int& alive)
        : alive(alive) {
        ++alive;
    }
    ~CountingIndicator() override { --alive; }
    void orderFrontRegardless() override { shown = true; }
    void close() override {}
    int& alive;
    bool shown = false;
};

// A recorder on the scripted platform with a private home folder (so the
// Movies folder is <home>/Videos) and a scripted save dialog.
class RecorderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        recorder = std::make_unique<Recorder>(platform);
        recorder->setIndicatorFactory([this](Recorder&) -> std::unique_ptr<RecordingIndicator> {
            return std::make_unique<CountingIndicator>(indicators);
        });
        recorder->setSaveLocationPrompt(
            [this](SaveLocationRequest request) { return prompt(std::move(request)); });
    }

    // A writer may still be letting go of its file on its own queue; the
    // scripted platform must outlive it.
    void TearDown() override {
        recorder.reset();
        waitUntil([this] { return platform.liveFileWriters() == 0; });
    }

    Task<std::optional<QString>> prompt(SaveLocationRequest request) {
        prompts.push_back(request);
        co_return answer ? answer(request) : std::nullopt;
    }

    QString movies() const { return home.path() + "/Videos"; }
    QString unfinished() const { return movies() + "/Quillet/Unfinished"; }
    QString screenMovie() const { return *recordingOf(*recorder).directory + "/Screen.mp4"; }

    // start() with the picker answering at once; returns when the set-up has
    // ended, either recording or back to idle.
    void startWith(ScriptedPicker::Answer pickerAnswer) {
        platform.scriptedPicker().answerNextWith(std::move(pickerAnswer));
        runTask(recorder->start());
        ASSERT_TRUE(waitUntil([this] { return recorder->recording() || !recorder->busy(); }));
    }

    // A recording of a 1280x720 display that has written its first frame.
    void startRecording() {
        startWith(displayFilterFor(QRectF(0, 0, 1280, 720)));
        ASSERT_TRUE(recorder->recording()) << recorder->error().toStdString();
        deliverFrame();
        ASSERT_TRUE(waitUntil([this] { return recordingOf(*recorder).captureStarted; }));
    }

    void deliverFrame() {
        ScriptedStream* stream = platform.stream();
        ASSERT_NE(stream, nullptr);
        stream->deliverFrame(HostClock::now());
        stream->drain();
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir home;
    ScriptedCapturePlatform platform;
    std::unique_ptr<Recorder> recorder;
    int indicators = 0;
    std::vector<SaveLocationRequest> prompts;
    std::function<std::optional<QString>(const SaveLocationRequest&)> answer;
};

} // namespace quillet::test
