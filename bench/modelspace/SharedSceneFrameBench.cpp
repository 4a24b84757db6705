// Frames of the shared scene as a person meets it: signed in to the local platform, the XR
// runtime and the physics world as the app builds them, the hub open with 100 cards, 7 models
// placed in Vistrium, the right hand aimed at the hub's list and the left at a model, and 8, 32
// or 64 headsets in the room (this one and the others on a real nats-server on loopback, each
// with the room credential the platform issued it, their avatars walking), paced at 90 Hz.
// Reports the mean, 99th percentile and longest frame logic (one World::RunFrame) as counters;
// the other headsets walk in a process of their own at 90 Hz, as other devices do.

#include "bench/common/Percentiles.h"
#include "bench/support/SharedSceneRoom.h"

#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/ThreadScheduling.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/TrackedPoseDriver.h"
#include "engine/xr/XRBaseInteractable.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using bench::common::Mean;
using bench::common::Percentile;
using Clock = std::chrono::steady_clock;

constexpr int CARDS = 100;
constexpr int WARM_UP_FRAMES = 180;
constexpr int MEASURED_FRAMES = 2700;  // 30 s at 90 Hz
constexpr auto FRAME_PERIOD = std::chrono::nanoseconds(1'000'000'000 / 90);
// The goals for a frame's p99: 0.6 ms with 8 headsets, 1.1 ms with more.
constexpr double GOAL_8_MICROS = 600.0;
constexpr double GOAL_MICROS = 1100.0;
constexpr std::array<const char*, 7> MODELS = {
    "vistrium-cube-030", "vistrium-cube-050", "vistrium-cube-070",     "vistrium-cube-090",
    "vistrium-cube-100", "vistrium-cube-200", "vistrium-cube-text-060"};

// What the system counts of this thread: its processor time, the times it was preempted, the
// times it gave the core up to wait (a lock, a page read from disk, a sleep) and its page faults.
struct ThreadTimes {
    double cpuMicros = 0.0;
    long preemptions = 0;
    long waits = 0;
    long faults = 0;

    static ThreadTimes Now() {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {static_cast<double>(cpu.tv_sec) * 1e6 + static_cast<double>(cpu.tv_nsec) / 1e3,
                usage.ru_nivcsw, usage.ru_nvcsw, usage.ru_minflt + usage.ru_majflt};
    }
};

// One measured frame: its wall time, its thread's processor time, and what the system counted of
// the thread between its start and its end.
struct FrameSample {
    double wallMicros = 0.0;
    double cpuMicros = 0.0;
    long preemptions = 0;
    long waits = 0;
    long faults = 0;
};

// Poses the hand at `node` a little ahead of the head, aimed at `target` in the world; the
// hand's interactor, for what it hovers.
engine::xr::NearFarInteractor* Aim(bench_support::SharedSceneRoom& room, engine::xr::XRNode node,
                                   const glm::vec3& offset, const glm::vec3& target) {
    for (auto* driver : room.World().FindAll<engine::xr::TrackedPoseDriver>()) {
        if (driver->node != node) continue;
        engine::SceneObject* space = driver->Owner().Parent();
        if (space == nullptr) return nullptr;
        const glm::vec3 hand{offset.x, 1.3f, 0.3f};
        const glm::vec3 toward = space->transform.InverseTransformPoint(target) - hand;
        room.XR().SetPose(node, hand,
                          glm::quatLookAtLH(glm::normalize(toward), glm::vec3(0.0f, 1.0f, 0.0f)));
        return driver->Owner().GetComponentInChildren<engine::xr::NearFarInteractor>();
    }
    return nullptr;
}

// The wall times of `samples`, of those that `keep` keeps.
template <typename Keep>
std::vector<double> Walls(const std::vector<FrameSample>& samples, Keep keep) {
    std::vector<double> walls;
    for (const FrameSample& sample : samples) {
        if (keep(sample)) walls.push_back(sample.wallMicros);
    }
    return walls;
}
std::vector<double> Walls(const std::vector<FrameSample>& samples) {
    return Walls(samples, [](const FrameSample&) { return true; });
}

// The frames' figures as counters: the wall's, the thread's processor time, and what the frames
// that the thread never left tell apart from those it left for a wait or lost to a preemption.
void Report(benchmark::State& state, const std::vector<FrameSample>& samples, double goalMicros) {
    const std::vector<double> frames = Walls(samples);
    std::vector<double> frameCpu;
    long preemptions = 0;
    long waits = 0;
    long faults = 0;
    for (const FrameSample& sample : samples) {
        frameCpu.push_back(sample.cpuMicros);
        preemptions += sample.preemptions;
        waits += sample.waits;
        faults += sample.faults;
    }
    const auto perFrame = [&](long count) {
        return static_cast<double>(count) / static_cast<double>(samples.size());
    };
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["mean_us"] = Mean(frames);
    state.counters["p99_us"] = Percentile(frames, 0.99);
    state.counters["longest_us"] = *std::max_element(frames.begin(), frames.end());
    // The frame's own work on its thread's clock, and how often the system took the thread away
    // in the middle of a frame: a p99 far above cpu_p99_us is time spent waiting for a core
    // (preemptions) or for something the frame waited on (waits: a lock, a page from the disk).
    state.counters["cpu_mean_us"] = Mean(frameCpu);
    state.counters["cpu_p99_us"] = Percentile(frameCpu, 0.99);
    state.counters["preemptions_per_frame"] = perFrame(preemptions);
    state.counters["waits_per_frame"] = perFrame(waits);
    state.counters["faults_per_frame"] = perFrame(faults);
    // The wall's p99 of the frames the thread ran through on its core, beside how many frames
    // went over the goal and which share of those were preempted or waited.
    const std::vector<double> whole = Walls(
        samples, [](const FrameSample& each) { return each.preemptions == 0 && each.waits == 0; });
    if (!whole.empty()) state.counters["unswitched_p99_us"] = Percentile(whole, 0.99);
    const auto count = [&](auto keep) {
        return static_cast<double>(std::count_if(samples.begin(), samples.end(), keep));
    };
    const auto slow = [&](const FrameSample& each) { return each.wallMicros > goalMicros; };
    const double slowFrames = count(slow);
    state.counters["goal_us"] = goalMicros;
    state.counters["over_goal"] = slowFrames;
    if (slowFrames > 0) {
        state.counters["over_goal_preempted"] =
            count([&](const FrameSample& each) { return slow(each) && each.preemptions > 0; }) /
            slowFrames;
        state.counters["over_goal_waited"] =
            count([&](const FrameSample& each) { return slow(each) && each.waits > 0; }) /
            slowFrames;
    }
}

void SharedSceneFrame(benchmark::State& state) {
    const int headsets = static_cast<int>(state.range(0));
    bench_support::SharedSceneRoom room(headsets - 1, CARDS, {MODELS.begin(), MODELS.end()},
                                        bench_support::SharedSceneRoom::Runtime::AsTheApp,
                                        bench_support::SharedSceneRoom::Walking::Yes,
                                        bench_support::SharedSceneRoom::Peers::OwnProcess);
    if (!room.Error().empty()) {
        state.SkipWithError(room.Error().c_str());
        return;
    }
    engine::World& world = room.World();
    // Placing the models put the hub away; it is opened again from the Vistrium menu.
    constexpr const char* LIST = "UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll";
    if (world.Find(LIST) == nullptr) {
        if (auto* hub = world.Find("VistriumMenu/Canvas_VistriumMenu/HubButton")) {
            hub->GetComponent<engine::ui::Button>()->Click();
        }
        room.Headset().RunUntil([&] {
            room.StepPeers();
            return world.Find(LIST) != nullptr;
        });
    }
    engine::SceneObject* list = world.Find(LIST);
    TQXRVistriumManager* manager = world.FindFirst<TQXRVistriumManager>();
    if (list == nullptr || manager == nullptr) {
        state.SkipWithError(list ? "no models to aim at" : "no hub list to aim at");
        return;
    }
    auto* right =
        Aim(room, engine::xr::XRNode::RightHand, {0.2f, 0.0f, 0.0f}, list->transform.Position());
    // The models stand where their loads' order put them, so the Vistrium menu may stand between
    // the left hand and one of them: the hand takes the first model it hovers.
    engine::xr::NearFarInteractor* left = nullptr;
    for (const char* name : MODELS) {
        VistriumObject* model = manager->GetVistriumObject(name);
        if (model == nullptr) continue;
        left = Aim(room, engine::xr::XRNode::LeftHand, {-0.2f, 0.0f, 0.0f},
                   model->Owner().transform.Position());
        for (int frame = 0; frame < 10; ++frame) {
            world.RunFrame();
            room.StepPeers();
        }
        if (left && left->HoveredInteractable()) break;
    }

    std::vector<FrameSample> samples;
    samples.reserve(MEASURED_FRAMES);
    int rightHovers = 0;
    int leftHovers = 0;
    // The frames run on a frame thread, as the app's main marks its own where the system grants
    // it (frame_thread says whether it did); the thread is an ordinary one again afterwards.
    const bool frameThread = engine::MarkThisThreadAsFrameThread();
    for (auto _ : state) {
        samples.clear();
        rightHovers = 0;
        leftHovers = 0;
        Clock::time_point next = Clock::now();
        for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
            next += FRAME_PERIOD;
            std::this_thread::sleep_until(next);
            const ThreadTimes before = ThreadTimes::Now();
            const auto start = Clock::now();
            world.RunFrame();
            const double micros =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            const ThreadTimes after = ThreadTimes::Now();
            if (frame >= WARM_UP_FRAMES) {
                samples.push_back({micros, after.cpuMicros - before.cpuMicros,
                                   after.preemptions - before.preemptions,
                                   after.waits - before.waits, after.faults - before.faults});
                rightHovers += right && right->HoveredUI();
                leftHovers += left && left->HoveredInteractable();
            }
            room.StepPeers();
        }
        state.SetIterationTime(Mean(Walls(samples)) / 1e6);
    }
    if (frameThread) {
        const sched_param ordinary{};
        sched_setscheduler(0, SCHED_OTHER, &ordinary);
    }
    state.counters["frame_thread"] = frameThread ? 1.0 : 0.0;
    Report(state, samples, headsets <= 8 ? GOAL_8_MICROS : GOAL_MICROS);
    state.SetLabel("cores: " + room.Cores().Describe());
    state.counters["avatars"] = static_cast<double>(room.Avatars()->AvatarCount());
    state.counters["models"] = room.Placed();
    state.counters["cards"] = static_cast<double>(UI_HubListings_V2::listings.size());
    // The share of the measured frames in which each hand hovered its target: a walking avatar
    // may pass between the left hand and its model now and then.
    const auto share = [&](int frames) {
        return static_cast<double>(frames) / static_cast<double>(samples.size());
    };
    state.counters["right_hovers_ui"] = share(rightHovers);
    state.counters["left_hovers_model"] = share(leftHovers);
}

// One room size per run of the program keeps each room's servers to itself:
// --benchmark_filter=SharedSceneFrame/8, /32 or /64.
BENCHMARK(SharedSceneFrame)
    ->Arg(8)
    ->Arg(32)
    ->Arg(64)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
