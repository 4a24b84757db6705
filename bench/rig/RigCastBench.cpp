// One frame of a scene with the player rig whose two hands cast every frame (the right ray at
// the hub panel with 100 cards, the left ray toward 7 models on a table) against frames of the
// same scene with the casts switched off. Reports the cast cost per frame in microseconds and
// the ratio of the two frame times.

#include "bench/support/HubCards.h"

#include "src/hub/HubPrefabs.h"
#include "src/rig/input/ORVELControllerManager.h"
#include "src/rig/player/PlayerRig.h"
#include "src/signin/connection/Communications.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/SimulatedXRRuntime.h"
#include "engine/xr/XRGrabInteractable.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <chrono>
#include <vector>

namespace {

constexpr int CARDS = 100;
constexpr int MODELS = 7;
constexpr int FRAMES_PER_SIDE = 20;
constexpr double FRAME = 1.0 / 60.0;

// The left-handed form turns local +z toward the target. The two points must differ and must not
// lie one straight above the other, or there is no direction or no sideways axis to build from.
glm::quat Toward(const glm::vec3& from, const glm::vec3& to) {
    return glm::quatLookAtLH(glm::normalize(to - from), glm::vec3(0, 1, 0));
}

void BM_FrameWithHandCasts(benchmark::State& state) {
    engine::LogCapture quiet;
    engine::ManualClock clock;
    engine::World world(clock);
    engine::physics::PhysicsWorld physics(world);
    engine::xr::SimulatedXRRuntime runtime;
    // The current runtime is a pointer to this local object, so it is taken back at the end of the
    // function.
    engine::xr::XRRuntime::SetCurrent(&runtime);
    Communications::Connection::env = "";  // the hub's own first search sends nothing

    PlayerRigParts rig = BuildPlayerRig(world);
    BuildRigRoom(world, rig);
    RegisterHubPrefabs();
    engine::SceneObject* hub = engine::Prefabs::Instantiate(world, "Prefabs/UI_ORVEL_Hub");
    hub->transform.localPosition = {0.0f, 1.5f, 1.2f};
    hub->SetActive(true);
    world.Step(FRAME);
    bench_support::FillHubWithModelCards(CARDS);
    // The first search has no platform to reach here; its error overlay would hide the list.
    if (engine::SceneObject* error = hub->FindChild("Canvas_Hub/Error")) error->SetActive(false);
    for (int index = 0; index < MODELS; ++index) {
        engine::SceneObject& model = world.CreateObject("Model" + std::to_string(index));
        // The centres run from x = -1.5 to -0.3 in steps of 0.2, the width of a box, so the models
        // form a closed row. The left hand aims at the middle one, index 3 at x = -0.9.
        model.transform.localPosition = {-1.5f + 0.2f * static_cast<float>(index), 0.9f, 0.9f};
        model.AddComponent<engine::physics::BoxCollider>().SetSize(glm::vec3(0.2f));
        model.AddComponent<engine::xr::XRGrabInteractable>();
    }
    const glm::vec3 right{0.2f, 1.2f, 0.3f};
    const glm::vec3 left{-0.2f, 1.2f, 0.3f};
    runtime.SetPose(engine::xr::XRNode::RightHand, right, Toward(right, {0.0f, 1.3f, 1.2f}));
    runtime.SetPose(engine::xr::XRNode::LeftHand, left, Toward(left, {-0.9f, 0.9f, 0.9f}));
    // Lets the new poses and objects take effect before the hover states are read and the timing
    // begins.
    for (int frame = 0; frame < 10; ++frame) world.Step(FRAME);
    // Read once before timing and reported as counters. A 0 there says that the ray missed its
    // target, so the cast cost belongs to another case than the intended one.
    const bool hoversList = rig.rightManager->nearFarInteractor->HoveringScrollableUI();
    const bool hoversModel =
        static_cast<bool>(rig.leftManager->nearFarInteractor->HoveredInteractable());

    std::vector<engine::Component*> casters = {&*rig.leftManager->nearFarInteractor,
                                               &*rig.rightManager->nearFarInteractor};
    // Switches only the two interactors; the hub, the models and the rest of the rig stay in the
    // scene on both sides of the comparison.
    auto casts = [&](bool on) {
        for (engine::Component* caster : casters) caster->SetEnabled(on);
    };
    // The manual clock moves by the same step as the world, so each run covers 20/60 of a
    // simulated second however long it really takes.
    auto run = [&] {
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FRAMES_PER_SIDE; ++frame) {
            clock.Advance(FRAME);
            world.Step(FRAME);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double withCasts = 0.0;
    double withoutCasts = 0.0;
    for (auto _ : state) {
        double on = run();
        // Switched outside the timed spans, and back on afterwards, so every iteration starts with
        // the casts enabled, as the first does.
        casts(false);
        double off = run();
        casts(true);
        withCasts += on;
        withoutCasts += off;
        // The benchmark's reported time is that of one frame with casts; the frames without them
        // appear only in the counters.
        state.SetIterationTime(on / FRAMES_PER_SIDE);
    }
    const double frames = static_cast<double>(state.iterations()) * FRAMES_PER_SIDE;
    state.counters["frame_with_casts_us"] = withCasts / frames * 1e6;
    state.counters["frame_without_casts_us"] = withoutCasts / frames * 1e6;
    // The difference of two separate measurements, so noise can push a very small cost below zero.
    state.counters["cast_cost_us"] = (withCasts - withoutCasts) / frames * 1e6;
    state.counters["ratio_to_no_casts"] = withoutCasts > 0.0 ? withCasts / withoutCasts : 0.0;
    state.counters["right_hovers_list"] = hoversList ? 1.0 : 0.0;
    state.counters["left_hovers_model"] = hoversModel ? 1.0 : 0.0;
    // Runs before the local runtime is destroyed, so no pointer to it is left behind for a later
    // run of this function.
    engine::xr::XRRuntime::SetCurrent(nullptr);
}
BENCHMARK(BM_FrameWithHandCasts)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
