// The cost of a frame's flush on the main thread: a headset in a room of a nats-server on
// loopback, with another headset hearing it, moves N models every frame and sends their changes
// (RoomClient::Flush), against N bare core publishes of the same sizes on a plain connection of
// the same server that a subscriber hears. The two are made in the same frame, their order
// alternating; each frame's flush is divided by the bare publishes of its own frame. Reports the
// median and 99th percentile of those ratios and of the flush itself.
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"
#include "engine/realtime/RoomMessages.h"

#include <benchmark/benchmark.h>
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RealtimeView;
using engine::realtime::RoomCredential;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::ProbeComponent;
using engine::realtime::testing::ProbeModel;
using engine::realtime::testing::PumpUntil;
using engine::realtime::testing::UseCredential;
using Clock = std::chrono::steady_clock;

constexpr int WARM_UP_FRAMES = 200;
constexpr int FRAMES = 3000;
constexpr auto FRAME = std::chrono::nanoseconds(1'000'000'000 / 90);

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

double Micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// A plain connection publishing to one subscriber on another, both sending at once as the
// room's connection does.
class BarePublisher {
public:
    explicit BarePublisher(const NatsServerProcess& server) : credential(server.OperatorOf()) {
        if (!Connect(server, &publisher) || !Connect(server, &subscriber)) return;
        natsConnection_Subscribe(
            &subscription, subscriber, "bench.flush",
            [](natsConnection*, natsSubscription*, natsMsg* message, void*) {
                natsMsg_Destroy(message);
            },
            nullptr);
        natsConnection_Flush(subscriber);
    }
    ~BarePublisher() {
        if (subscription) natsSubscription_Destroy(subscription);
        natsConnection_Destroy(publisher);
        natsConnection_Destroy(subscriber);
    }
    bool Ready() const { return subscription != nullptr; }
    void Publish(const std::vector<std::uint8_t>& message) {
        natsConnection_Publish(publisher, "bench.flush", message.data(),
                               static_cast<int>(message.size()));
    }

private:
    bool Connect(const NatsServerProcess& server, natsConnection** connection) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, server.Url().c_str());
        UseCredential(options, credential);
        natsOptions_SetSendAsap(options, true);
        natsStatus status = natsConnection_Connect(connection, options);
        natsOptions_Destroy(options);
        return status == NATS_OK;
    }

    RoomCredential credential;
    natsConnection* publisher = nullptr;
    natsConnection* subscriber = nullptr;
    natsSubscription* subscription = nullptr;
};

void BM_FlushOfMovingModels(benchmark::State& state) {
    const int modelCount = static_cast<int>(state.range(0));
    NatsServerProcess server;
    if (!server.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    BarePublisher bare(server);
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

    std::vector<double> flushes, ratios;
    for (auto _ : state) {
        flushes.clear();
        ratios.clear();
        Clock::time_point next = Clock::now();
        for (int frame = 0; frame < WARM_UP_FRAMES + FRAMES; ++frame) {
            next += FRAME;
            std::this_thread::sleep_until(next);
            step();
            move();
            auto timeFlush = [&] {
                const auto start = Clock::now();
                writer.client->Flush();
                return Micros(Clock::now() - start);
            };
            auto timeBare = [&] {
                const auto start = Clock::now();
                for (int index = 0; index < modelCount; ++index) bare.Publish(bareMessage);
                return Micros(Clock::now() - start);
            };
            double flushMicros = 0.0, bareMicros = 0.0;
            if (frame % 2 == 0) {
                flushMicros = timeFlush();
                bareMicros = timeBare();
            } else {
                bareMicros = timeBare();
                flushMicros = timeFlush();
            }
            if (frame < WARM_UP_FRAMES) continue;
            flushes.push_back(flushMicros);
            ratios.push_back(flushMicros / std::max(bareMicros, 1e-3));
        }
        state.SetIterationTime(Percentile(flushes, 0.5) / 1e6);
    }
    state.counters["flush_median_us"] = Percentile(flushes, 0.5);
    state.counters["flush_p99_us"] = Percentile(flushes, 0.99);
    // Each frame's flush over the bare publishes of the same frame.
    state.counters["ratio_median"] = Percentile(ratios, 0.5);
    state.counters["ratio_p99"] = Percentile(ratios, 0.99);
}

BENCHMARK(BM_FlushOfMovingModels)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
