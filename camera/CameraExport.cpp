/*
 * Runs a whole movie export on a background thread while a coroutine awaits it. The job builds the
 * edit, hands it to an export session and passes that session a stop token and a progress
 * callback. A shared `Run` connects the two sides: stop requests go in through its stop source,
 * and progress comes back as calls posted to the main thread.
 */
#include "CameraExport.h"

#include "CameraComposition.h"
#include "base/Awaitables.h"

#include <QCoreApplication>
#include <atomic>
#include <cmath>
#include <mutex>

namespace quillet::CameraExport {

namespace {

// Shared by the awaiting coroutine, the export's threads and the posted
// progress reports.
struct Run {
    std::stop_source stop;
    Progress progress;
    // Main thread only: set once the export has returned.
    bool returned = false;
    // Starts below zero so that 0 percent counts as news.
    std::atomic<int> reportedPercent{-1};

    // From the export's threads: one report per whole percent reached.
    void report(const std::shared_ptr<Run>& self, double fraction) {
        if (!progress) {
            return;
        }
        const int percent = static_cast<int>(std::floor(fraction * 100));
        int seen = reportedPercent.load();
        // Several threads may report at once, and the percentage must only rise. If one thread
        // brings 41 while another has just stored 42, the exchange fails, `seen` becomes 42 and
        // the loop ends without a report. A spurious failure merely tries again.
        while (percent > seen) {
            if (reportedPercent.compare_exchange_weak(seen, percent)) {
                postToMain([self, fraction] {
                    if (!self->returned) {
                        self->progress(fraction);
                    }
                });
                return;
            }
        }
    }
};

} // namespace

Task<void> exportMovie(std::shared_ptr<MediaServices> media, QString screen, QString destination,
                       std::vector<CameraPlacement> placements, int fps,
                       AnnotationTimeline annotations, std::vector<RecordedCameraClip> clips,
                       Progress progress, std::stop_token stop) {
    auto run = std::make_shared<Run>();
    run->progress = std::move(progress);
    std::stop_callback forward(stop, [run] { run->stop.request_stop(); });
    // Quitting Quillet mid-export stops it, which removes the unfinished
    // movie; the raw files stay untouched either way.
    QObject quitWatch;
    // `quitWatch` is the connection's context object: it lives in the coroutine's frame across the
    // await, and its destruction ends the connection.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &quitWatch,
                     [run] { run->stop.request_stop(); });

    auto job = [media = std::move(media), screen = std::move(screen),
                destination = std::move(destination), placements = std::move(placements), fps,
                annotations = std::move(annotations), clips = std::move(clips), run]() mutable {
        if (!media) {
            throw CameraComposition::error(3);
        }
        CameraComposition built = CameraComposition::build(
            [&media](const QString& path) { return media->loadAsset(path); }, screen,
            std::move(placements), fps, std::move(annotations), std::move(clips));
        auto session =
            media->makeExportSession(std::move(built.composition), std::move(built.video));
        if (!session) {
            throw CameraComposition::error(3);
        }
        session->exportMovie(
            destination, [run](double fraction) { run->report(run, fraction); },
            run->stop.get_token());
    };
    // The failure is kept aside so that `returned` is set on this path too. Progress reports still
    // waiting on the main thread are then dropped before the caller sees the exception.
    std::exception_ptr failure;
    try {
        co_await inBackground(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    run->returned = true;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace quillet::CameraExport
