/*
 * Worker threads take work from one mutex-guarded queue, oldest first, and run it with the lock
 * released.
 */
#include "engine/core/WorkerPool.h"

#include "engine/core/ThreadScheduling.h"

#include <algorithm>

namespace engine {

WorkerPool::WorkerPool(unsigned threadCount) {
    // An unknown count of 0 clamps to 2 and gives one worker; 16 hardware threads clamp to 8 and
    // give seven.
    if (threadCount == 0) threadCount = std::clamp(std::thread::hardware_concurrency(), 2u, 8u) - 1;
    for (unsigned index = 0; index < threadCount; ++index) threads.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wakeUp.notify_all();
    for (auto& thread : threads) thread.join();
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool;
    return pool;
}

void WorkerPool::Enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
    }
    wakeUp.notify_one();
}

void WorkerPool::Loop() {
    MarkThisThreadAsBackground();
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            wakeUp.wait(lock, [this] { return stopping || !queue.empty(); });
            // Stopping alone does not end the loop: queued work is finished first, and the
            // destructor's join waits for it.
            if (queue.empty()) return;
            work = std::move(queue.front());
            queue.erase(queue.begin());
        }
        work();
    }
}

}  // namespace engine
