#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

// The result of work handed to the worker pool. Poll IsDone() or co_await it from a routine.
template <typename T>
class WorkerJob {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct Shared {
        std::mutex mutex;
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    explicit WorkerJob(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}
    bool IsDone() const {
        std::lock_guard lock(shared->mutex);
        return shared->done;
    }
    // The job's result once done; rethrows what the job threw.
    Value Take() {
        std::lock_guard lock(shared->mutex);
        if (shared->error) std::rethrow_exception(shared->error);
        return std::move(*shared->value);
    }

private:
    std::shared_ptr<Shared> shared;
};

// A fixed set of threads for work that must not hold up the main thread (file reads, parsing,
// decoding). Jobs must not touch scene objects; they hand results back through their WorkerJob
// or an ActionQueue.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threadCount = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    static WorkerPool& Shared();

    template <typename Function>
    auto Run(Function function) -> WorkerJob<std::invoke_result_t<Function>> {
        using Result = std::invoke_result_t<Function>;
        using Job = WorkerJob<Result>;
        auto shared = std::make_shared<typename Job::Shared>();
        Enqueue([shared, function = std::move(function)]() mutable {
            std::optional<typename Job::Value> value;
            std::exception_ptr error;
            try {
                if constexpr (std::is_void_v<Result>) {
                    function();
                    value.emplace();
                } else {
                    value.emplace(function());
                }
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(shared->mutex);
            shared->value = std::move(value);
            shared->error = error;
            shared->done = true;
        });
        return Job(shared);
    }

private:
    void Enqueue(std::function<void()> work);
    void Loop();

    std::mutex mutex;
    std::condition_variable wakeUp;
    std::vector<std::function<void()>> queue;
    std::vector<std::thread> threads;
    bool stopping = false;
};

}  // namespace engine
