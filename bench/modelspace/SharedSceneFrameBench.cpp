// Frames of the shared scene as a person meets it: signed in to the local platform, the hub open
// with 100 cards, 7 models placed in Vistrium and 8 avatars in the room (this headset and seven
// others on a real nats-server on loopback), paced at 90 Hz. Reports the mean, 99th percentile
// and longest frame logic (one World::RunFrame) as counters; the other headsets step between
// frames, outside the timing.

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
#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomAvatarManager.h"
#include "engine/ui/Button.h"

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
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;

constexpr int CARDS = 100;
constexpr int PEERS = 7;
constexpr int WARM_UP_FRAMES = 180;
constexpr int MEASURED_FRAMES = 2700;  // 30 s at 90 Hz
constexpr auto FRAME_PERIOD = std::chrono::nanoseconds(1'000'000'000 / 90);
constexpr const char* DOMAIN = "acme.test";
constexpr std::array<const char*, 7> MODELS = {
    "vistrium-cube-030", "vistrium-cube-050", "vistrium-cube-070",     "vistrium-cube-090",
    "vistrium-cube-100", "vistrium-cube-200", "vistrium-cube-text-060"};

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

void SharedSceneFrame(benchmark::State& state) {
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

    // Seven other headsets of the environment in the same room.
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

    // The hub, opened from the Vistrium menu as a person does, then filled with 100 cards once
    // its own first search has answered.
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
            stepPeers();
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
    state.counters["avatars"] = static_cast<double>(avatars()->AvatarCount());
    state.counters["models"] = placed();
    state.counters["cards"] = static_cast<double>(UI_HubListings_V2::listings.size());
    peers.clear();
}

BENCHMARK(SharedSceneFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
