// Frames of the shared scene as a person meets it: signed in to the local platform, the hub open
// with 100 cards, 7 models placed in Vistrium and 8 avatars in the room (this headset and seven
// others on a real nats-server on loopback), paced at 90 Hz. Reports the mean, 99th percentile
// and longest frame logic (one World::RunFrame) as counters; the other headsets step between
// frames, outside the timing.

#include "bench/support/SharedSceneRoom.h"

#include "src/hub/listings/UI_HubListings_V2.h"

#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CARDS = 100;
constexpr int PEERS = 7;
constexpr int WARM_UP_FRAMES = 180;
constexpr int MEASURED_FRAMES = 2700;  // 30 s at 90 Hz
constexpr auto FRAME_PERIOD = std::chrono::nanoseconds(1'000'000'000 / 90);
constexpr std::array<const char*, 7> MODELS = {
    "vistrium-cube-030", "vistrium-cube-050", "vistrium-cube-070",     "vistrium-cube-090",
    "vistrium-cube-100", "vistrium-cube-200", "vistrium-cube-text-060"};

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

void SharedSceneFrame(benchmark::State& state) {
    bench_support::SharedSceneRoom room(PEERS, CARDS, {MODELS.begin(), MODELS.end()});
    if (!room.Error().empty()) {
        state.SkipWithError(room.Error().c_str());
        return;
    }
    engine::World& world = room.World();

    std::vector<double> frames;
    frames.reserve(MEASURED_FRAMES);
    for (auto _ : state) {
        frames.clear();
        Clock::time_point next = Clock::now();
        for (int frame = 0; frame < WARM_UP_FRAMES + MEASURED_FRAMES; ++frame) {
            next += FRAME_PERIOD;
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            world.RunFrame();
            const double micros =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (frame >= WARM_UP_FRAMES) frames.push_back(micros);
            room.StepPeers();
        }
        const double mean =
            std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
        state.SetIterationTime(mean / 1e6);
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["mean_us"] =
        std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
    state.counters["p99_us"] = Percentile(frames, 0.99);
    state.counters["longest_us"] = *std::max_element(frames.begin(), frames.end());
    state.counters["avatars"] = static_cast<double>(room.Avatars()->AvatarCount());
    state.counters["models"] = room.Placed();
    state.counters["cards"] = static_cast<double>(UI_HubListings_V2::listings.size());
}

BENCHMARK(SharedSceneFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
