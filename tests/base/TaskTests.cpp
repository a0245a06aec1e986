/*
 * Checks how coroutine tasks pass on results and errors, which thread they resume on, and how a
 * suspended chain ends when its owner or the signal's sender is destroyed. runTask drives a task
 * to its result, while start launches one without waiting. Signals, background work, queues and
 * callbacks are all awaited the same way.
 */
#include "base/Awaitables.h"
#include "support/RunTask.h"

#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace quillet;
using quillet::test::runTask;

namespace {

Task<int> answer(int v) {
    co_return v;
}

// Awaits two tasks in turn, 20 + 22, to show that values come back through nested awaits.
Task<int> sum() {
    int a = co_await answer(20);
    int b = co_await answer(22);
    co_return a + b;
}

Task<int> failing() {
    // Awaiting first means the error is thrown after an await and not at the very start of the
    // body.
    co_await delay(std::chrono::milliseconds(0));
    throw Error("Test", 7, "it broke");
    co_return 0;
}

// Its signals carry none, one and two arguments, which the await returns as nothing, a plain value
// and a tuple. Q_OBJECT in a source file needs the matching .moc include at the end.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void ping();
    void value(int v);
    void pair(int a, QString b);
};

} // namespace

TEST(Task, ResultsAndErrorsCrossTheAwait) {
    EXPECT_EQ(runTask(sum()), 42);
    try {
        runTask(failing());
        FAIL() << "expected a throw";
    } catch (const Error& e) {
        EXPECT_EQ(e.domain(), "Test");
        EXPECT_EQ(e.code(), 7);
        EXPECT_EQ(e.description(), "it broke");
    }
    auto catcher = []() -> Task<QString> {
        try {
            co_await failing();
        } catch (const Error& e) {
            co_return e.description();
        }
        co_return QString();
    };
    EXPECT_EQ(runTask(catcher()), "it broke");
}

TEST(Task, WorkerJobsResumeOnTheMainThread) {
    auto job = []() -> Task<bool> {
        // Returns the worker's own thread for comparison, while the next line records where the
        // coroutine continues.
        auto worker = co_await inBackground([] { return QThread::currentThread(); });
        bool resumedOnMain = isMainThread();
        co_return worker != QCoreApplication::instance()->thread() && resumedOnMain;
    };
    EXPECT_TRUE(runTask(job()));

    auto throwing = []() -> Task<void> {
        co_await inBackground([]() -> int { throw Error("Worker", 2, "no"); });
    };
    EXPECT_THROW(runTask(throwing()), Error);

    SerialQueue queue("test.queue");
    // The captures live in the lambda object and not in the coroutine frame, so the lambda needs a
    // name that outlives the task.
    auto onQ = [&]() -> Task<bool> {
        co_return co_await onQueue(queue, [&] { return queue.isCurrent(); });
    };
    EXPECT_TRUE(runTask(onQ()));
}

TEST(Task, AwaitsSignalsWithTheirArguments) {
    Emitter e;
    // The zero timer fires only once the event loop runs, which lets the task start waiting first.
    // Emitting directly here would send the signal before anyone listens.
    QTimer::singleShot(0, &e, [&] {
        emit e.value(5);
        emit e.value(6); // only the next emission counts
    });
    auto one = [&]() -> Task<int> { co_return co_await nextSignal(&e, &Emitter::value); };
    EXPECT_EQ(runTask(one()), 5);

    QTimer::singleShot(0, &e, [&] { emit e.pair(3, "x"); });
    auto two = [&]() -> Task<std::tuple<int, QString>> {
        co_return co_await nextSignal(&e, &Emitter::pair);
    };
    EXPECT_EQ(runTask(two()), std::make_tuple(3, QString("x")));
}

TEST(Task, OwnerDestroyedWhileSuspendedDoesNothingAfterwards) {
    auto* owner = new QObject;
    bool after = false;
    bool localDestroyed = false;
    // Sets its flag when destroyed, which shows whether the suspended coroutine's locals were
    // really released.
    struct Sentinel {
        bool* flag;
        ~Sentinel() { *flag = true; }
    };
    Emitter e;
    auto body = [&]() -> Task<void> {
        Sentinel s{&localDestroyed};
        co_await nextSignal(&e, &Emitter::ping);
        after = true;
    };
    // The order matters: the owner is deleted while the body is waiting, and only then does the
    // signal arrive, so a resumed body would set the flag.
    body().start(owner);
    delete owner;
    emit e.ping();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(after);
    // The suspended frame is destroyed, its locals with it, not leaked.
    EXPECT_TRUE(localDestroyed);

    // A nested chain: the inner await's resumption ends the whole chain.
    auto* owner2 = new QObject;
    bool outerAfter = false;
    bool innerAfter = false;
    auto inner = [&]() -> Task<void> {
        co_await nextSignal(&e, &Emitter::ping);
        innerAfter = true;
    };
    auto outer = [&]() -> Task<void> {
        co_await inner();
        outerAfter = true;
    };
    outer().start(owner2);
    delete owner2;
    emit e.ping();
    QCoreApplication::processEvents();
    EXPECT_FALSE(innerAfter);
    EXPECT_FALSE(outerAfter);
}

TEST(Task, DestroyedSenderEndsTheChainQuietly) {
    auto* e = new Emitter;
    bool after = false;
    // Started without an owner, so only the sender's destruction can end the wait.
    auto body = [&]() -> Task<void> {
        co_await nextSignal(e, &Emitter::ping);
        after = true;
    };
    body().start();
    delete e;
    QCoreApplication::processEvents();
    EXPECT_FALSE(after);
}

TEST(Task, ResumerAnswersOnceFromAnyThreadAndFailsWhenDropped) {
    auto twice = []() -> Task<int> {
        co_return co_await withContinuation<int>([](Resumer<int> r) {
            // The thread holds its own copy of the resumer, because it is detached and may outlive
            // this callback.
            std::thread([r] {
                r.resume(1);
                // The second answer has to be ignored: the wait is already over and the coroutine
                // may be gone.
                r.resume(2);
            }).detach();
        });
    };
    EXPECT_EQ(runTask(twice()), 1);

    auto dropped = []() -> Task<int> {
        // The resumer is dropped unanswered, so the wait must end with an Error instead of hanging
        // forever.
        co_return co_await withContinuation<int>([](Resumer<int>) {});
    };
    EXPECT_THROW(runTask(dropped()), Error);
}

#include "TaskTests.moc"
