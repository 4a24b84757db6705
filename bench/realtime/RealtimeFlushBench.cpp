// The cost of a frame's flush on the main thread: a headset in a room of a nats-server on
// loopback, with another headset hearing it, moves N models every frame and sends their changes
// (RoomClient::Flush), against N bare core publishes of the same sizes on a plain connection of
// the same server that a subscriber hears. The two are made in the same frame, their order
// alternating; each frame's flush is divided by the bare publishes of its own frame. Reports the
// median and 99th percentile of those ratios and of the flush itself.
#include "bench/realtime/BareConnections.h"
#include "bench/realtime/SlotSamples.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomMessages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using bench::realtime::BareConnections;
using bench::realtime::Clock;
using bench::realtime::Micros;
using bench::realtime::PairedSamples;
using bench::realtime::Percentile;
using bench::realtime::Ratios;
using bench::realtime::ReportPercentiles;
using bench::realtime::SamplePairedSlots;
using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RealtimeView;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::ProbeComponent;
using engine::realtime::testing::ProbeModel;
using engine::realtime::testing::PumpUntil;

constexpr int WARM_UP_FRAMES = 200;
constexpr int FRAMES = 3000;

void BM_FlushOfMovingModels(benchmark::State& state) {
    const int modelCount = static_cast<int>(state.range(0));
    NatsServerProcess server;
    if (!server.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    BareConnections bare(server, "bench.flush");
    if (!bare.Ready()) {
        state.SkipWithError("no bare connection");
        return;
    }
    auto factory = [](const RoomSettings& settings) { return MakeNatsRoomConnection(settings); };
    Headset writer(server.SettingsFor(), factory);
    Headset reader(server.SettingsFor(), factory);
    std::vector<ProbeComponent*> moving;
    for (int index = 0; index < modelCount; ++index) {
        engine::SceneObject& object = writer.world.CreateObject("Moving");
        object.AddComponent<RealtimeView>().viewID = "moving." + std::to_string(index);
        moving.push_back(&object.AddComponent<ProbeComponent>());
    }
    writer.client->Connect("acme.test");
    reader.client->Connect("acme.test");
    auto step = [&] {
        reader.Step();
        writer.Step();
    };
    if (!PumpUntil(step, [&] {
            return writer.client->Clients().size() == 2 && reader.client->Clients().size() == 2 &&
                   std::all_of(moving.begin(), moving.end(),
                               [](ProbeComponent* probe) { return probe->Model() != nullptr; });
        })) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    // Bare messages of the sizes the room sends: the envelope and a pose-like update.
    std::int64_t stamp = 0;
    auto move = [&] {
        ++stamp;
        const float phase = static_cast<float>(stamp) * 0.01f;
        for (ProbeComponent* probe : moving) {
            ProbeModel& model = *probe->Model();
            model.position.Set({phase, 1.5f, -phase});
            model.rotation.Set(glm::normalize(glm::quat(1.0f, phase, 0.0f, 0.0f)));
            model.stamp.Set(stamp);
        }
    };
    move();
    const std::string key = moving.front()->Model()->Key();
    std::vector<std::uint8_t> update = moving.front()->Model()->WriteUpdate(
        engine::realtime::Delivery::Unreliable, engine::realtime::WriteScope::Changed);
    const std::vector<std::uint8_t> bareMessage =
        engine::realtime::EncodeUnreliable({writer.client->ClientID(), key, std::move(update)});

    auto timeFlush = [&] {
        const auto start = Clock::now();
        writer.client->Flush();
        return Micros(Clock::now() - start);
    };
    auto timeBare = [&] {
        const auto start = Clock::now();
        for (int index = 0; index < modelCount; ++index) {
            bare.Publish(bareMessage.data(), static_cast<int>(bareMessage.size()));
        }
        return Micros(Clock::now() - start);
    };
    PairedSamples samples;
    for (auto _ : state) {
        samples = SamplePairedSlots(
            WARM_UP_FRAMES, FRAMES,
            [&] {
                step();
                move();
            },
            timeFlush, timeBare);
        state.SetIterationTime(Percentile(samples.first, 0.5) / 1e6);
    }
    ReportPercentiles(state, "flush_", samples.first, "_us");
    // Each frame's flush over the bare publishes of the same frame.
    ReportPercentiles(state, "ratio_", Ratios(samples.first, samples.second), "");
}

BENCHMARK(BM_FlushOfMovingModels)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
