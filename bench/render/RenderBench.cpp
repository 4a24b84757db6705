// The GPU backend drawing the shared scene as a person meets it: signed in to the local
// platform, the hub open with 100 cards, 7 models placed in Vistrium and 8 avatars in the room
// (as in bench/modelspace's frame bench). Each measured frame submits both eyes into a 2 x 1
// target (one pixel an eye, so the rasterizer's speed does not count) and reports the CPU time of
// the submission, its ratio to the frame's logic (one World::RunFrame, the baseline measured in
// the same run), the draw calls against the visible mesh-material pairs plus one per canvas, and,
// apart, the software rasterizer's whole frame at 1280 x 720 with the picture read back.

#include "bench/support/HubCards.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/app/AppScenes.h"
#include "src/hub/listings/UI_HubListings_V2.h"
#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/Camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;

constexpr int CARDS = 100;
constexpr int PEERS = 7;
constexpr int WARM_UP_FRAMES = 60;
constexpr int MEASURED_FRAMES = 600;
constexpr int FULL_FRAMES = 20;
constexpr const char* DOMAIN = "acme.test";
constexpr std::array<const char*, 7> MODELS = {
    "vistrium-cube-030", "vistrium-cube-050", "vistrium-cube-070",     "vistrium-cube-090",
    "vistrium-cube-100", "vistrium-cube-200", "vistrium-cube-text-060"};

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

double Mean(const std::vector<double>& samples) {
    return std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
}

double Micros(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The mesh-material pairs the camera draws (before culling to the view) and the root canvases:
// the draw calls a frame of one eye should stay within.
int DrawCallBudget(const engine::xr::Camera& camera) {
    int budget = 0;
    for (engine::render::Renderer* renderer : camera.DrawnRenderers()) {
        const auto* filter = renderer->Owner().GetComponent<engine::render::MeshFilter>();
        if (filter && filter->mesh) budget += int(filter->mesh->subMeshes.size());
    }
    for (const engine::ui::Canvas* canvas : engine::ui::Canvas::Live(camera.GetWorld()))
        budget += canvas->IsRootCanvas() && camera.Shows(canvas->Owner().layer);
    return budget;
}

void RenderSharedScene(benchmark::State& state) {
    NatsServerProcess nats({DOMAIN});
    if (!nats.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    auto started = test_support::PlatformSim::StartForRoom(nats.CredentialsFile().string());
    if (!started.simulator) {
        state.SkipWithError(("the local platform did not start: " + started.error).c_str());
        return;
    }
    test_support::PlatformSim& simulator = *started.simulator;
    test_harness::HeadsetHarness headset(simulator);
    engine::World& world = headset.World();
    hub_test::SignIn(headset, simulator);
    RegisterAppScenes(world);
    world.LoadScene(SHARED_SCENE);
    auto manager = [&] { return world.FindFirst<TQXRVistriumManager>(); };
    auto avatars = [&] { return world.FindFirst<engine::realtime::RoomAvatarManager>(); };
    if (!headset.RunUntil([&] { return manager() && avatars() && avatars()->LocalAvatar(); },
                          std::chrono::seconds(30))) {
        state.SkipWithError("the shared scene did not join its room");
        return;
    }
    std::vector<std::unique_ptr<Headset>> peers;
    for (int peer = 0; peer < PEERS; ++peer) {
        RoomSettings settings = nats.SettingsFor(DOMAIN);
        peers.push_back(std::make_unique<Headset>(settings, [](const RoomSettings& room) {
            return engine::realtime::MakeNatsRoomConnection(room);
        }));
        peers.back()->client->Connect(DOMAIN);
    }
    auto stepPeers = [&] {
        for (auto& peer : peers) peer->Step();
        world.GetScheduler().MakeCurrent();
    };
    engine::SceneObject* hubButton = world.Find("VistriumMenu/Canvas_VistriumMenu/HubButton");
    if (!hubButton) {
        state.SkipWithError("no hub button in the Vistrium menu");
        return;
    }
    hubButton->GetComponent<engine::ui::Button>()->Click();
    if (!headset.RunUntil([&] {
            stepPeers();
            return world.Find("UI_ORVEL_Hub/Canvas_Hub/Browser/HubScroll") &&
                   !UI_HubListings_V2::listings.empty();
        })) {
        state.SkipWithError("the hub did not open with its listings");
        return;
    }
    bench_support::FillHubWithModelCards(CARDS);
    for (const char* model : MODELS) manager()->LoadInVistriumAsync(model, model, "");
    auto placed = [&] {
        int count = 0;
        for (const char* model : MODELS) {
            VistriumObject* object = manager()->GetVistriumObject(model);
            count += object && object->Owner().ActiveSelf() &&
                     object->Owner().transform.localScale == object->ObjectScale;
        }
        return count;
    };
    if (!headset.RunUntil(
            [&] {
                stepPeers();
                return placed() == int(MODELS.size()) &&
                       avatars()->AvatarCount() == std::size_t(PEERS + 1);
            },
            std::chrono::seconds(60))) {
        state.SkipWithError("the models or the avatars did not all arrive");
        return;
    }
    // The world of this headset, not the peers' (the last made is the current one).
    engine::xr::Camera* camera = nullptr;
    for (engine::xr::Camera* candidate : world.FindAll<engine::xr::Camera>()) {
        if (candidate->Owner().tag == engine::xr::Camera::MAIN_CAMERA_TAG) camera = candidate;
    }
    if (!camera) {
        state.SkipWithError("no head camera");
        return;
    }

    engine::gpu::HeadCameraCapture capture;
    using engine::render::CaptureView;
    std::vector<double> submissions, logic;
    int drawCalls = 0;
    for (auto _ : state) {
        submissions.clear();
        logic.clear();
        for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
            auto start = Clock::now();
            world.RunFrame();
            const double frameLogic = Micros(start);
            start = Clock::now();
            engine::Status submitted = capture.Submit(*camera, 2, 1, CaptureView::BothEyes);
            const double submission = Micros(start);
            if (!submitted) {
                state.SkipWithError(submitted.ErrorText().c_str());
                return;
            }
            if (frame >= WARM_UP_FRAMES) {
                submissions.push_back(submission);
                logic.push_back(frameLogic);
            }
            // The picture is read back now and then, so the GPU's queue keeps up.
            if (frame % 30 == 0) (void)capture.Draw(*camera, 2, 1, CaptureView::BothEyes);
            stepPeers();
        }
        drawCalls = capture.Renderer()->LastStats().drawCalls;
        state.SetIterationTime(Mean(submissions) / 1e6);
    }
    std::vector<double> full;
    for (int frame = 0; frame < FULL_FRAMES; ++frame) {
        const auto start = Clock::now();
        (void)capture.Draw(*camera, 1280, 720, CaptureView::BothEyes);
        full.push_back(Micros(start) / 1000.0);
    }
    state.counters["submit_mean_us"] = Mean(submissions);
    state.counters["submit_p99_us"] = Percentile(submissions, 0.99);
    state.counters["frame_logic_mean_us"] = Mean(logic);
    state.counters["submit_to_logic"] = Mean(submissions) / Mean(logic);
    state.counters["draw_calls_per_eye"] = drawCalls;
    state.counters["draw_call_budget_per_eye"] = DrawCallBudget(*camera);
    state.counters["software_full_frame_ms"] = Mean(full);
    peers.clear();
}

BENCHMARK(RenderSharedScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
