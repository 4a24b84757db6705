#pragma once

#include "engine/core/Assert.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// What a step routine or a task can wait for. Each is written `co_await NextFrame{}` and so on.
struct NextFrame {};
struct WaitForSeconds {
    double seconds;  // game time: advances with frames
};
struct WaitForRealMilliseconds {
    double milliseconds;  // the clock's real time, whatever the frame rate
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

// Anything with `bool IsDone() const` (an HTTP operation, a worker job) can be awaited; the
// routine resumes in the first frame that finds it done.
template <typename T>
concept Pollable = requires(const T& value) {
    { value.IsDone() } -> std::convertible_to<bool>;
};

namespace detail {

// One running routine or task: a stack of coroutine frames (a nested routine runs on top of the
// routine that awaits it) and the condition that resumes the top one.
struct RoutineState {
    std::uint64_t id = 0;
    Handle<Component> owner;
    bool owned = false;
    bool survivesDisable = false;
    std::vector<std::coroutine_handle<>> frames;
    std::function<bool()> wake;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    std::exception_ptr childError;
};

class PromiseBase;

struct ConditionAwaiter {
    std::function<bool()> condition;
    bool ready = false;

    bool await_ready() const noexcept { return ready; }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        handle.promise().State().wake = std::move(condition);
    }
    void await_resume() const noexcept {}
};

// Where an awaited routine leaves its value: in the awaiting frame, which outlives the child.
template <typename T>
struct ValueSlot {
    std::optional<T>* target = nullptr;
};
template <>
struct ValueSlot<void> {};

struct NestedAwaiterBase {
    std::coroutine_handle<> child;
    PromiseBase* childPromise;
    RoutineState* state = nullptr;

    bool await_ready() const noexcept { return !child; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle);
    // Rethrows the child's failure in the awaiting routine.
    void RethrowChildFailure();
};

template <typename T>
struct NestedAwaiter;

template <typename T>
struct TaskAwaiter;

// Shared by Routine and Task coroutines: the waits they may await and their place in the
// scheduler.
class PromiseBase {
public:
    RoutineState& State() const { return *state; }
    void SetState(RoutineState* value) { state = value; }

    ConditionAwaiter await_transform(NextFrame);
    ConditionAwaiter await_transform(WaitForSeconds wait);
    ConditionAwaiter await_transform(WaitForRealMilliseconds wait);
    ConditionAwaiter await_transform(WaitUntil wait);
    ConditionAwaiter await_transform(WaitWhile wait);
    template <Pollable T>
    ConditionAwaiter await_transform(T& pollable) {
        const T* target = &pollable;
        return {[target] { return target->IsDone(); }, pollable.IsDone()};
    }
    template <Pollable T>
    ConditionAwaiter await_transform(T&& pollable) {
        return await_transform(static_cast<T&>(pollable));
    }
    template <typename T>
    NestedAwaiter<T> await_transform(Routine<T>&& routine);
    template <typename T>
    TaskAwaiter<T> await_transform(Task<T>& task);
    template <typename T>
    TaskAwaiter<T> await_transform(Task<T>&& task);

    // Called when the coroutine reaches its end, before its frame goes away.
    virtual void Finished() noexcept {}
    virtual ~PromiseBase() = default;

    // A failure of a routine, logged when it ends the routine; tasks keep theirs for awaiters.
    std::exception_ptr error;

private:
    RoutineState* state = nullptr;
};

// At the end of a frame that another frame awaits, hand control straight back to that frame.
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept;
    void await_resume() const noexcept {}
};

std::coroutine_handle<> FinishFrame(std::coroutine_handle<> frame, PromiseBase& promise) noexcept;

template <typename Promise>
std::coroutine_handle<> FinalAwaiter::await_suspend(
    std::coroutine_handle<Promise> handle) noexcept {
    return FinishFrame(handle, handle.promise());
}

template <typename Promise>
std::coroutine_handle<> NestedAwaiterBase::await_suspend(std::coroutine_handle<Promise> handle) {
    RoutineState& state = handle.promise().State();
    this->state = &state;
    childPromise->SetState(&state);
    state.frames.push_back(child);
    child = {};  // the state owns the frame now
    return state.frames.back();
}

template <typename T>
struct RoutinePromise : PromiseBase {
    ValueSlot<T> slot;
    template <typename U>
    void return_value(U&& result) {
        slot.target->emplace(std::forward<U>(result));
    }
};

template <>
struct RoutinePromise<void> : PromiseBase {
    void return_void() noexcept {}
};

template <typename T>
struct NestedAwaiter : NestedAwaiterBase {
    std::optional<T> value;

    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) {
        static_cast<RoutinePromise<T>*>(childPromise)->slot.target = &value;
        return NestedAwaiterBase::await_suspend(handle);
    }
    T await_resume() {
        RethrowChildFailure();
        ENGINE_ASSERT(value.has_value(), "an empty routine was awaited for a value");
        return std::move(*value);
    }
};

template <>
struct NestedAwaiter<void> : NestedAwaiterBase {
    void await_resume() { RethrowChildFailure(); }
};

}  // namespace detail

// A step routine: a coroutine owned by a component and resumed by the scheduler. Start one with
// Component::StartRoutine (or a LatestWins slot); it runs at once up to its first wait. Awaited
// from another routine, it runs on that routine's stack and `co_await` gives its value. It ends
// when it returns, throws (logged, or passed to the routine that awaits it), is stopped, or its
// owner is disabled or destroyed; then its frames are destroyed, so an HTTP operation held in
// one is aborted.
template <typename T = void>
class [[nodiscard]] Routine {
public:
    struct promise_type : detail::RoutinePromise<T> {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        detail::FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() noexcept { this->error = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : frame(std::exchange(other.frame, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (frame) frame.destroy();
            frame = std::exchange(other.frame, {});
        }
        return *this;
    }
    ~Routine() {
        if (frame) frame.destroy();
    }

    // Gives up ownership of the frame to the scheduler or an awaiting routine.
    std::coroutine_handle<promise_type> Release() { return std::exchange(frame, {}); }

private:
    explicit Routine(std::coroutine_handle<promise_type> frame) : frame(frame) {}
    std::coroutine_handle<promise_type> frame;
};

namespace detail {

template <typename T>
NestedAwaiter<T> PromiseBase::await_transform(Routine<T>&& routine) {
    auto frame = routine.Release();
    NestedAwaiter<T> awaiter;
    awaiter.child = frame;
    awaiter.childPromise = frame ? &frame.promise() : nullptr;
    return awaiter;
}

}  // namespace detail

// How long a component's routine may run: until the component is disabled (the usual case), or
// on through a disable until it is destroyed (work that a hidden panel still finishes).
enum class RoutineLifetime { WhileEnabled, UntilDestroyed };

// Identifies a started routine for StopRoutine; empty when nothing was started.
struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

}  // namespace engine
