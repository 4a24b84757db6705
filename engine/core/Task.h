#pragma once

#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace engine {
namespace detail {

void LogUnobservedTaskFailure(const std::exception_ptr& error) noexcept;

template <typename T>
struct TaskShared {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    bool observed = false;
    std::optional<Value> value;
    std::exception_ptr error;

    ~TaskShared() {
        if (error && !observed) LogUnobservedTaskFailure(error);
    }
};

template <typename T>
struct TaskPromiseBase : PromiseBase {
    std::shared_ptr<TaskShared<T>> shared = std::make_shared<TaskShared<T>>();
    template <typename U>
    void return_value(U&& result) {
        shared->value.emplace(std::forward<U>(result));
    }
};

template <>
struct TaskPromiseBase<void> : PromiseBase {
    std::shared_ptr<TaskShared<void>> shared = std::make_shared<TaskShared<void>>();
    void return_void() { shared->value.emplace(); }
};

// Hands a new task to the scheduler and lets it run on up to its first wait.
struct TaskStart {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) {
        Scheduler::Current().Adopt(handle, handle.promise());
        return handle;
    }
    void await_resume() const noexcept {}
};

template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskShared<T>> shared;

    bool await_ready() const noexcept { return shared->done; }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        auto watched = shared;
        handle.promise().State().wake = [watched] { return watched->done; };
    }
    T await_resume() {
        shared->observed = true;
        if (shared->error) std::rethrow_exception(shared->error);
        if constexpr (!std::is_void_v<T>) return std::move(*shared->value);
    }
};

template <typename T>
TaskAwaiter<T> PromiseBase::await_transform(Task<T>& task) {
    return {task.shared};
}
template <typename T>
TaskAwaiter<T> PromiseBase::await_transform(Task<T>&& task) {
    return {task.shared};
}

}  // namespace detail

// An asynchronous operation not tied to any component. It starts running when called, up to its
// first wait, and continues on the main thread as the scheduler resumes it. Await it from a
// routine or another task, or poll IsDone(). A failure nobody looked at is logged.
template <typename T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::TaskPromiseBase<T> {
        Task get_return_object() { return Task(this->shared); }
        detail::TaskStart initial_suspend() noexcept { return {}; }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() noexcept { this->shared->error = std::current_exception(); }
        void Finished() noexcept override { this->shared->done = true; }
    };

    Task() = default;
    bool IsDone() const { return shared && shared->done; }
    bool Failed() const { return shared && shared->error; }
    // The result of a finished task; rethrows its failure.
    T Result() const {
        shared->observed = true;
        if (shared->error) std::rethrow_exception(shared->error);
        if constexpr (!std::is_void_v<T>) return *shared->value;
    }

private:
    friend class detail::PromiseBase;
    explicit Task(std::shared_ptr<detail::TaskShared<T>> shared) : shared(std::move(shared)) {}
    std::shared_ptr<detail::TaskShared<T>> shared;
};

}  // namespace engine
