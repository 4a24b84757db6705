/*
 * Covers the two ways work crosses threads: a queue whose posted actions run on the thread that
 * drains it, and a pool that runs jobs on workers while a routine awaits them. The awaiting
 * routine advances only when the world is stepped, so its test keeps stepping until the last
 * result has arrived or a time limit passes.
 */
#include "engine/core/ActionQueue.h"
#include "engine/core/Task.h"
#include "engine/core/ThreadScheduling.h"
#include "engine/core/WorkerPool.h"
#include "engine/core/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

using ::testing::ElementsAre;

TEST(ActionQueueTest, DrainsInOrderAndActionsMayPostToTheirOwnQueue) {
    ActionQueue queue;
    std::vector<int> ran;
    queue.Post([&] {
        ran.push_back(1);
        queue.Post([&] { ran.push_back(3); });
    });
    queue.Post([&] { ran.push_back(2); });
    // A drain runs only what was queued when it began. The action posted by the first one stays
    // for the next drain, so two ran and the queue is not empty.
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_THAT(ran, ElementsAre(1, 2));
    EXPECT_FALSE(queue.Empty());
    queue.Drain();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST(ActionQueueTest, AcceptsPostsFromManyThreads) {
    ActionQueue queue;
    std::atomic<int> posted = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int index = 0; index < 250; ++index) {
                queue.Post([] {});
                // Raised after Post returns, so a count of 1000 means that every action has
                // already been queued.
                ++posted;
            }
        });
    }
    std::size_t drained = 0;
    while (posted < 1000 || !queue.Empty()) drained += queue.Drain();
    for (auto& thread : threads) thread.join();
    drained += queue.Drain();
    EXPECT_EQ(drained, 1000u);
}

TEST(WorkerPoolTest, JobsRunOffTheMainThreadAndAreAwaitable) {
    ManualClock clock;
    World world(clock);
    struct Host : Component {};
    Host& host = world.CreateObject("Host").AddComponent<Host>();
    WorkerPool pool(2);
    std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id workerThread;
    bool workerIsBackground = false;
    int result = 0;
    std::string failure;
    // A coroutine reads captures through its closure object, so the closure is a named local that
    // lives on while the routine is suspended between steps.
    auto routine = [&]() -> Routine<> {
        auto job = pool.Run([&] {
            workerThread = std::this_thread::get_id();
            workerIsBackground = ThisThreadIsBackground();
            return 42;
        });
        co_await job;
        result = job.Take();
        auto failing = pool.Run([]() -> int { throw std::runtime_error("unreadable file"); });
        // The job's exception does not surface here; it is stored and thrown again by Take.
        co_await failing;
        try {
            failing.Take();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    };
    host.StartRoutine(routine());
    // Bounds the wait, so a job that never finishes ends in failed expectations instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (failure.empty() && std::chrono::steady_clock::now() < deadline) world.Step(0.01);
    EXPECT_EQ(result, 42);
    EXPECT_NE(workerThread, mainThread);
    // A job waits for the frame rather than preempting it; the frame's thread is left as it was.
    EXPECT_TRUE(workerIsBackground);
    EXPECT_FALSE(ThisThreadIsBackground());
    EXPECT_EQ(failure, "unreadable file");
}

}  // namespace
}  // namespace engine
