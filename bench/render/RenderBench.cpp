// The GPU backend drawing the shared scene as a person meets it: signed in to the local
// platform, the hub open with 100 cards, 7 models placed in Vistrium and 8 avatars in the room
// (as in bench/modelspace's frame bench), the hub opened again after the models, ahead of the
// head. Each measured frame submits both eyes into a 2 x 1
// target (one pixel an eye, so the rasterizer's speed does not count) and reports the CPU time of
// the submission, its ratio to the frame's logic (one World::RunFrame, the baseline measured in
// the same run), each eye's draw calls against the visible mesh-material pairs plus one per
// canvas, how often a canvas's geometry was made again in the measured frames, and, apart, the
// software rasterizer's whole frame at 1280 x 720 with the picture read back.

#include "bench/common/Percentiles.h"
#include "bench/support/SharedSceneRoom.h"

#include "src/hub/listings/UI_HubListings_V2.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/gpu/CanvasRenderer.h"
#include "engine/gpu/GlContext.h"
#include "engine/gpu/HeadCameraCapture.h"
#include "engine/gpu/SceneRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/Camera.h"
#include "engine/xr/ContinuousMoveProvider.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::common::Mean;
using bench::common::Percentile;

constexpr int CARDS = 100;
constexpr int PEERS = 7;
constexpr int WARM_UP_FRAMES = 60;
constexpr int MEASURED_FRAMES = 600;
constexpr int FULL_FRAMES = 20;
constexpr float STANDING_HEAD_HEIGHT = 1.6f;
// What a frame's submission of both eyes may take at the 99th percentile.
constexpr double SUBMIT_P99_GOAL_US = 1000.0;
constexpr std::array<const char*, 7> MODELS = {
    "vistrium-cube-030", "vistrium-cube-050", "vistrium-cube-070",     "vistrium-cube-090",
    "vistrium-cube-100", "vistrium-cube-200", "vistrium-cube-text-060"};

double Micros(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The CPU time this thread has run, in microseconds: unlike the clock on the wall, it leaves out
// the time the thread waited for a core.
double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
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

// Frames of the scene as it stands, each submitting both eyes, with the counters named after
// `scene`. False when a submission failed (the state then says why).
bool MeasureFrames(benchmark::State& state, bench_support::SharedSceneRoom& room,
                   const engine::xr::Camera& camera, engine::gpu::HeadCameraCapture& capture,
                   const std::string& scene) {
    using engine::render::CaptureView;
    engine::World& world = room.World();
    std::vector<double> submissions, submissionsCpu, logic;
    int leftDrawCalls = 0, rightDrawCalls = 0;
    std::uint64_t rebuildsAtStart = 0;
    for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
        if (frame == WARM_UP_FRAMES) rebuildsAtStart = capture.Renderer()->Canvases().Rebuilds();
        auto start = Clock::now();
        world.RunFrame();
        const double frameLogic = Micros(start);
        start = Clock::now();
        const double cpuStart = ThreadCpuMicros();
        engine::Status submitted = capture.Submit(camera, 2, 1, CaptureView::BothEyes);
        const double submissionCpu = ThreadCpuMicros() - cpuStart;
        const double submission = Micros(start);
        if (!submitted) {
            state.SkipWithError(submitted.ErrorText().c_str());
            return false;
        }
        if (frame >= WARM_UP_FRAMES) {
            const auto& eyes = capture.Renderer()->ViewStats();
            leftDrawCalls = std::max(leftDrawCalls, eyes.front().drawCalls);
            rightDrawCalls = std::max(rightDrawCalls, eyes.back().drawCalls);
            submissions.push_back(submission);
            submissionsCpu.push_back(submissionCpu);
            logic.push_back(frameLogic);
        }
        // A headset submits once a display frame, by when the GL has done the last one: each
        // measured submission starts with the GL idle, whichever thread does its work.
        capture.Finish();
        room.StepPeers();
    }
    const std::uint64_t rebuilds = capture.Renderer()->Canvases().Rebuilds() - rebuildsAtStart;
    std::vector<double> full;
    for (int frame = 0; frame < FULL_FRAMES; ++frame) {
        const auto start = Clock::now();
        (void)capture.Draw(camera, 1280, 720, CaptureView::BothEyes);
        full.push_back(Micros(start) / 1000.0);
    }
    auto counter = [&](const std::string& name, double value) {
        state.counters[scene + "_" + name] = value;
    };
    counter("submit_mean_us", Mean(submissions));
    counter("submit_p99_us", Percentile(submissions, 0.99));
    counter("submit_p99_to_goal", Percentile(submissions, 0.99) / SUBMIT_P99_GOAL_US);
    // The submitting thread's own CPU time: what is left once the waits for a core are out.
    counter("submit_cpu_mean_us", Mean(submissionsCpu));
    counter("submit_cpu_p99_us", Percentile(submissionsCpu, 0.99));
    counter("submit_cpu_p99_to_goal", Percentile(submissionsCpu, 0.99) / SUBMIT_P99_GOAL_US);
    counter("frame_logic_mean_us", Mean(logic));
    counter("submit_to_logic", Mean(submissions) / Mean(logic));
    // The most any measured frame drew, each eye.
    const int budget = DrawCallBudget(camera);
    counter("draw_calls_left_eye", leftDrawCalls);
    counter("draw_calls_right_eye", rightDrawCalls);
    counter("draw_call_budget_per_eye", budget);
    counter("draw_calls_to_budget",
            double(std::max(leftDrawCalls, rightDrawCalls)) / std::max(budget, 1));
    counter("canvas_rebuilds_measured", double(rebuilds));
    counter("software_full_frame_ms", Mean(full));
    const char* glThread = std::getenv("mesa_glthread");
    counter("gl_thread", glThread && std::string(glThread) == "true");
    return true;
}

// Nothing holds the rig up in the shared setup (it has no floor to stand on): it stands at the
// origin, at a person's height, and stays there.
void StandRig(engine::World& world, const engine::xr::Camera& camera) {
    for (engine::xr::ContinuousMoveProvider* move :
         world.FindAll<engine::xr::ContinuousMoveProvider>())
        move->useGravity = false;
    if (engine::SceneObject* rig = world.Find("PlayerRig")) {
        rig->transform.localPosition = {};
        rig->transform.localPosition.y = STANDING_HEAD_HEIGHT - camera.GetTransform().Position().y;
    }
}

// Two scenes on one room (a process holds one signed-in headset), the rig standing at the
// origin: first as the shared setup leaves it ("as_set_up": the models and avatars, the hub
// closed by the last placement), then with the hub opened again ahead of the head
// ("hub_in_view": the cards, models and avatars in sight).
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
    for (auto _ : state) {
        const auto start = Clock::now();
        StandRig(world, *camera);
        if (!MeasureFrames(state, room, *camera, capture, "as_set_up")) return;

        // Placing a model closed the hub: it opens again from the Vistrium menu, ahead of the
        // head.
        engine::SceneObject* hubButton = world.Find("VistriumMenu/Canvas_VistriumMenu/HubButton");
        if (!hubButton || !hubButton->GetComponent<engine::ui::Button>()->Click() ||
            !room.Headset().RunUntil([&] {
                room.StepPeers();
                const engine::SceneObject* hub = world.Find("UI_ORVEL_Hub/Canvas_Hub");
                return hub && hub->ActiveInHierarchy();
            })) {
            state.SkipWithError("the hub did not open again");
            return;
        }
        if (!MeasureFrames(state, room, *camera, capture, "hub_in_view")) return;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

BENCHMARK(RenderSharedScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As the app's main does; `mesa_glthread=false` in the environment measures without the GL's
    // own thread.
    engine::gpu::GlContext::ConfigureProcess();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
