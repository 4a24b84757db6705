// The GPU backend drawing the shared scene as a person meets it: signed in to the local
// platform, the hub open with 100 cards, 7 models placed in Vistrium and 8 avatars in the room
// (as in bench/modelspace's frame bench). Each measured frame submits both eyes into a 2 x 1
// target (one pixel an eye, so the rasterizer's speed does not count) and reports the CPU time of
// the submission, its ratio to the frame's logic (one World::RunFrame, the baseline measured in
// the same run), each eye's draw calls against the visible mesh-material pairs plus one per
// canvas, how often a canvas's geometry was made again in the measured frames, and, apart, the
// software rasterizer's whole frame at 1280 x 720 with the picture read back.

#include "bench/support/SharedSceneRoom.h"

#include "src/hub/listings/UI_HubListings_V2.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gpu/CanvasRenderer.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/Camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CARDS = 100;
constexpr int PEERS = 7;
constexpr int WARM_UP_FRAMES = 60;
constexpr int MEASURED_FRAMES = 600;
constexpr int FULL_FRAMES = 20;
// What a frame's submission of both eyes may take at the 99th percentile.
constexpr double SUBMIT_P99_GOAL_US = 1000.0;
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
    bench_support::SharedSceneRoom room(PEERS, CARDS, {MODELS.begin(), MODELS.end()});
    if (!room.Error().empty()) {
        state.SkipWithError(room.Error().c_str());
        return;
    }
    engine::World& world = room.World();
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
    int leftDrawCalls = 0, rightDrawCalls = 0;
    std::uint64_t rebuildsAtStart = 0, rebuilds = 0;
    for (auto _ : state) {
        submissions.clear();
        logic.clear();
        for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
            if (frame == WARM_UP_FRAMES)
                rebuildsAtStart = capture.Renderer()->Canvases().Rebuilds();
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
                const auto& eyes = capture.Renderer()->ViewStats();
                leftDrawCalls = std::max(leftDrawCalls, eyes.front().drawCalls);
                rightDrawCalls = std::max(rightDrawCalls, eyes.back().drawCalls);
                submissions.push_back(submission);
                logic.push_back(frameLogic);
            }
            // The picture is read back now and then, so the GPU's queue keeps up.
            if (frame % 30 == 0) (void)capture.Draw(*camera, 2, 1, CaptureView::BothEyes);
            room.StepPeers();
        }
        rebuilds = capture.Renderer()->Canvases().Rebuilds() - rebuildsAtStart;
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
    // The most any measured frame drew, each eye.
    const int budget = DrawCallBudget(*camera);
    state.counters["draw_calls_left_eye"] = leftDrawCalls;
    state.counters["draw_calls_right_eye"] = rightDrawCalls;
    state.counters["draw_call_budget_per_eye"] = budget;
    state.counters["draw_calls_to_budget"] =
        double(std::max(leftDrawCalls, rightDrawCalls)) / std::max(budget, 1);
    state.counters["submit_p99_to_goal"] = Percentile(submissions, 0.99) / SUBMIT_P99_GOAL_US;
    state.counters["canvas_rebuilds_measured"] = double(rebuilds);
    state.counters["software_full_frame_ms"] = Mean(full);
}

BENCHMARK(RenderSharedScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
