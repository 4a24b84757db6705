#pragma once

#include "engine/core/Forward.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// Game time of the frame under way; the world advances it.
struct FrameTime {
    double deltaTime = 0.0;
    double time = 0.0;  // game seconds since the world started
    std::int64_t frameCount = 0;
    static constexpr double FIXED_DELTA_TIME = 0.02;
};

// Runs step routines and tasks on the main thread. The world resumes ready ones once per frame,
// after the components' updates.
class Scheduler {
public:
    Scheduler(const FrameTime& time, const Clock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of the world that runs on this thread.
    static Scheduler& Current();
    static bool HasCurrent();
    void MakeCurrent();

    // Runs the routine at once up to its first wait; an owner's routines end with the owner.
    RoutineId Start(Routine<> routine, Component* owner,
                    RoutineLifetime lifetime = RoutineLifetime::WhileEnabled);
    void Stop(RoutineId id);
    // Ends the owner's routines; with `disabled`, those meant to outlive a disable go on.
    enum class Because { Stopped, Disabled };
    void StopAll(const Component* owner, Because reason = Because::Stopped);
    bool IsRunning(RoutineId id) const;
    std::size_t Count() const;

    // Resumes every routine and task whose wait is over.
    void ResumeReady();
    // Ends everything at once, as when the world goes away.
    void StopEverything();

    const FrameTime& Time() const { return time; }
    double RealSeconds() const;

    // Used by Task: runs an unowned coroutine frame from now on.
    detail::RoutineState& Adopt(std::coroutine_handle<> frame, detail::PromiseBase& promise);

private:
    void Resume(detail::RoutineState& state);
    void DestroyFrames(detail::RoutineState& state);
    void Sweep();

    const FrameTime& time;
    const Clock& clock;
    std::vector<std::unique_ptr<detail::RoutineState>> states;
    std::uint64_t nextId = 1;
};

}  // namespace engine
