/*
 * Runs coroutines as routines that give way to one another at their waits. Each routine has a
 * state with a stack of coroutine frames, the innermost last, and a wake condition that the
 * awaiters here build from what is awaited. Starting a routine runs it up to its first wait; from
 * then on ResumeReady tests the conditions and resumes those that are met. Stopping only marks a
 * state finished and destroys its frames; the state leaves the list in a later sweep, so that
 * loops over the list keep their indexes. A scheduler must be made current on its thread before a
 * routine awaits a frame or a time.
 */
#include "engine/core/Scheduler.h"

#include "engine/core/Assert.h"
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"

#include <algorithm>

namespace engine {
namespace {

// One for each thread, so MakeCurrent has effect only on the thread that calls it.
thread_local Scheduler* currentScheduler = nullptr;

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

namespace detail {

void LogUnobservedTaskFailure(const std::exception_ptr& error) noexcept {
    log::Error("Task failed: " + Describe(error));
}

// Every wait but an already met one resumes no earlier than the next frame, so a routine that
// waits in a loop always gives the frame back.
static ConditionAwaiter AfterThisFrame(std::function<bool()> condition) {
    const Scheduler& scheduler = Scheduler::Current();
    std::int64_t frame = scheduler.Time().frameCount;
    // The frame is compared first, so the condition is not even called in the frame that began the
    // wait: a wait begun in frame 7 is first tested in frame 8. The closing false says that the
    // wait is not yet met.
    return {[&scheduler, frame, condition = std::move(condition)] {
                return scheduler.Time().frameCount > frame && condition();
            },
            false};
}

ConditionAwaiter PromiseBase::await_transform(NextFrame) {
    return AfterThisFrame([] { return true; });
}

ConditionAwaiter PromiseBase::await_transform(WaitForSeconds wait) {
    const Scheduler& scheduler = Scheduler::Current();
    // A point in game time, fixed when the wait begins: at 10.0 a wait of 0.5 ends in the first
    // later frame whose time is 10.5 or more. A wait of 0 still takes one frame.
    double until = scheduler.Time().time + wait.seconds;
    return AfterThisFrame([&scheduler, until] { return scheduler.Time().time >= until; });
}

ConditionAwaiter PromiseBase::await_transform(WaitForRealMilliseconds wait) {
    const Scheduler& scheduler = Scheduler::Current();
    // Measured on the real clock and converted to seconds: 250 milliseconds add 0.25.
    double until = scheduler.RealSeconds() + wait.milliseconds / 1000.0;
    return AfterThisFrame([&scheduler, until] { return scheduler.RealSeconds() >= until; });
}

ConditionAwaiter PromiseBase::await_transform(WaitUntil wait) {
    // Tested at once, and before the predicate is moved away below; one that already holds lets
    // the routine go on without waiting.
    bool ready = wait.predicate();
    return {std::move(wait.predicate), ready};
}

ConditionAwaiter PromiseBase::await_transform(WaitWhile wait) {
    bool ready = !wait.predicate();
    return {[predicate = std::move(wait.predicate)] { return !predicate(); }, ready};
}

void NestedAwaiterBase::RethrowChildFailure() {
    if (state && state->childError) {
        // Cleared before it is thrown, so that the next nested routine awaited on this state does
        // not raise the same failure again.
        std::exception_ptr error = std::exchange(state->childError, nullptr);
        std::rethrow_exception(error);
    }
}

std::coroutine_handle<> FinishFrame(std::coroutine_handle<> frame, PromiseBase& promise) noexcept {
    RoutineState& state = promise.State();
    promise.Finished();
    if (state.frames.size() > 1) {
        // A nested routine hands its failure to the routine that awaited it.
        state.childError = promise.error;
        state.frames.pop_back();
        frame.destroy();
        return state.frames.back();
    }
    if (promise.error) log::Error("Routine ended by exception: " + Describe(promise.error));
    // The outermost frame stays in the list: it cannot be destroyed from here, and Resume or Sweep
    // does so once control is back with them.
    state.finished = true;
    return std::noop_coroutine();
}

}  // namespace detail

Scheduler::Scheduler(const FrameTime& time, const Clock& clock) : time(time), clock(clock) {}

Scheduler::~Scheduler() {
    StopEverything();
    // Another scheduler may have been made current since; that one is left in place.
    if (currentScheduler == this) currentScheduler = nullptr;
}

Scheduler& Scheduler::Current() {
    ENGINE_ASSERT(currentScheduler, "no scheduler runs on this thread");
    return *currentScheduler;
}

bool Scheduler::HasCurrent() {
    return currentScheduler != nullptr;
}

void Scheduler::MakeCurrent() {
    currentScheduler = this;
}

double Scheduler::RealSeconds() const {
    return clock.RealSeconds();
}

RoutineId Scheduler::Start(Routine<> routine, Component* owner, RoutineLifetime lifetime) {
    auto frame = routine.Release();
    if (!frame) return {};
    auto state = std::make_unique<detail::RoutineState>();
    state->id = nextId++;
    state->owner = owner;
    // Remembered apart from the handle, which becomes null when the component goes. It tells a
    // routine that lost its owner, which must end, from one that never had any.
    state->owned = owner != nullptr;
    state->survivesDisable = lifetime == RoutineLifetime::UntilDestroyed;
    state->frames.push_back(frame);
    frame.promise().SetState(state.get());
    detail::RoutineState& started = *state;
    // Listed before it first runs, so that the routine can be found and stopped by its id even
    // from its own code. The reference stays good if the routine starts others, because the list
    // holds pointers.
    states.push_back(std::move(state));
    Resume(started);
    return {started.id};
}

// Lists a coroutine that is run from elsewhere, without resuming it here. It has no owner, so
// StopAll passes it by.
detail::RoutineState& Scheduler::Adopt(std::coroutine_handle<> frame,
                                       detail::PromiseBase& promise) {
    auto state = std::make_unique<detail::RoutineState>();
    state->id = nextId++;
    state->frames.push_back(frame);
    promise.SetState(state.get());
    states.push_back(std::move(state));
    return *states.back();
}

void Scheduler::Resume(detail::RoutineState& state) {
    // While this is set, Stop and StopAll only leave a request, since destroying a coroutine that
    // is executing is undefined. The request is carried out below, once the routine has reached
    // its next wait or its end.
    state.running = true;
    state.wake = nullptr;
    state.frames.back().resume();
    state.running = false;
    if (state.finished || state.stopRequested) DestroyFrames(state);
}

void Scheduler::DestroyFrames(detail::RoutineState& state) {
    // Top first: a nested routine goes before the routine that awaits it.
    auto frames = std::move(state.frames);
    state.frames.clear();
    state.wake = nullptr;
    state.finished = true;
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) frame->destroy();
}

void Scheduler::Stop(RoutineId id) {
    for (auto& state : states) {
        if (state->id != id.value || state->finished) continue;
        if (state->running) {
            state->stopRequested = true;
        } else {
            DestroyFrames(*state);
        }
    }
}

void Scheduler::StopAll(const Component* owner, Because reason) {
    // By index, as destroying frames runs destructors that may start a routine and so grow the
    // list.
    for (std::size_t index = 0; index < states.size(); ++index) {
        detail::RoutineState& state = *states[index];
        if (!state.owned || state.finished) continue;
        // Outliving a disable holds only while the owner exists; with the owner gone the routine
        // is stopped below.
        if (reason == Because::Disabled && state.survivesDisable && state.owner) continue;
        Component* target = state.owner.Get();
        // A routine whose owner is already gone is stopped too, whichever component the call is
        // for.
        if (target && target != owner) continue;
        if (state.running) {
            state.stopRequested = true;
        } else {
            DestroyFrames(state);
        }
    }
}

// A running routine that was asked to stop still counts as running until it gives control back.
bool Scheduler::IsRunning(RoutineId id) const {
    return std::any_of(states.begin(), states.end(), [&](const auto& state) {
        return state->id == id.value && !state->finished;
    });
}

std::size_t Scheduler::Count() const {
    return std::count_if(states.begin(), states.end(),
                         [](const auto& state) { return !state->finished; });
}

void Scheduler::ResumeReady() {
    // Routines started while this runs have already run up to their first wait.
    std::size_t count = states.size();
    for (std::size_t index = 0; index < count; ++index) {
        detail::RoutineState& state = *states[index];
        if (state.finished || state.running || !state.wake) continue;
        // The owner went without StopAll being called for it, so the routine ends before its
        // condition, which may use the owner, is called.
        if (state.owned && !state.owner) {
            DestroyFrames(state);
            continue;
        }
        bool ready = false;
        // Guards only the condition, which can be a caller's predicate. A throw ends that one
        // routine, and the others still get their turn.
        try {
            ready = state.wake();
        } catch (const std::exception& exception) {
            log::Error(std::string("Routine ended by exception: ") + exception.what());
            DestroyFrames(state);
            continue;
        }
        if (ready) Resume(state);
    }
    // Left to the end, because erasing states inside the loop would shift the indexes and make
    // `count` wrong.
    Sweep();
}

void Scheduler::Sweep() {
    // A task that ran to its end without ever waiting still holds its final frame.
    for (auto& state : states) {
        if (state->finished && !state->running && !state->frames.empty()) DestroyFrames(*state);
    }
    // A finished state that is still running is kept, as the Resume that runs it will touch it
    // again.
    std::erase_if(states, [](const auto& state) { return state->finished && !state->running; });
}

void Scheduler::StopEverything() {
    for (auto& state : states) {
        // Running routines are passed over, so a routine that calls this goes on itself.
        if (!state->finished && !state->running) DestroyFrames(*state);
    }
    Sweep();
}

}  // namespace engine
