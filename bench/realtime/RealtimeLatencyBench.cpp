// The time from a property write on one headset to its change event on another, through a
// nats-server on loopback, against a bare publish-to-subscriber trip measured in the same run.
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::PumpUntil;
using Clock = std::chrono::steady_clock;

constexpr int SAMPLES = 1000;

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    std::size_t index =
        static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return samples[index];
}

// One-way trips of a bare core publish to a subscriber on a second connection, microseconds.
std::vector<double> BareTrips(const NatsServerProcess& server) {
    struct Receiver {
        std::atomic<Clock::time_point::rep> arrived{0};
    } receiver;
    auto connect = [&](natsConnection** connection) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, server.Url().c_str());
        natsOptions_SetUserInfo(options, server.User().c_str(), server.Password().c_str());
        // As the room connection sends: at once, without waiting for the flusher.
        natsOptions_SetSendAsap(options, true);
        natsStatus status = natsConnection_Connect(connection, options);
        natsOptions_Destroy(options);
        return status == NATS_OK;
    };
    natsConnection* publisher = nullptr;
    natsConnection* subscriber = nullptr;
    std::vector<double> trips;
    if (!connect(&publisher) || !connect(&subscriber)) return trips;
    natsSubscription* subscription = nullptr;
    natsConnection_Subscribe(
        &subscription, subscriber, "bench.bare",
        [](natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
            static_cast<Receiver*>(closure)->arrived = Clock::now().time_since_epoch().count();
            natsMsg_Destroy(message);
        },
        &receiver);
    natsConnection_Flush(subscriber);
    for (int sample = 0; sample < SAMPLES; ++sample) {
        receiver.arrived = 0;
        auto sent = Clock::now();
        natsConnection_Publish(publisher, "bench.bare", "x", 1);
        while (receiver.arrived == 0) {
        }
        auto arrived = Clock::time_point(Clock::duration(receiver.arrived.load()));
        trips.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
    }
    natsSubscription_Destroy(subscription);
    natsConnection_Destroy(publisher);
    natsConnection_Destroy(subscriber);
    return trips;
}

enum class Path { Reliable, Unreliable };

void WriteToRemoteEvent(benchmark::State& state, Path path) {
    NatsServerProcess server;
    if (!server.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    std::vector<double> bare = BareTrips(server);
    if (bare.empty()) {
        state.SkipWithError("no bare connection");
        return;
    }
    RoomSettings settings;
    settings.url = server.Url();
    settings.user = server.User();
    settings.password = server.Password();
    auto factory = [](const RoomSettings& roomSettings) {
        return MakeNatsRoomConnection(roomSettings);
    };
    auto writer = std::make_unique<Headset>(settings, factory);
    auto reader = std::make_unique<Headset>(settings, factory);
    writer->client->Connect("bench.test");
    reader->client->Connect("bench.test");
    if (!PumpUntil(
            [&] {
                writer->Step();
                reader->Step();
            },
            [&] { return writer->SharedModel() && reader->SharedModel(); })) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    Clock::time_point fired;
    reader->SharedModel()->numberDidChange.AddListener(
        [&](auto&, const std::int32_t&) { fired = Clock::now(); });
    reader->SharedModel()->stampDidChange.AddListener(
        [&](auto&, const std::int64_t&) { fired = Clock::now(); });

    std::vector<double> trips;
    std::int32_t value = 0;
    for (auto _ : state) {
        ++value;
        fired = {};
        auto written = Clock::now();
        if (path == Path::Reliable) {
            writer->SharedModel()->number.Set(value);
        } else {
            writer->SharedModel()->stamp.Set(value);
        }
        writer->client->Flush();
        // Both frame loops run flat out; the writer must hear its confirmation before its next
        // reliable write.
        while (fired == Clock::time_point{} ||
               (path == Path::Reliable && writer->SharedModel()->number.PendingConfirmation())) {
            reader->Step();
            writer->Step();
        }
        double micros = std::chrono::duration<double, std::micro>(fired - written).count();
        trips.push_back(micros);
        state.SetIterationTime(micros / 1e6);
    }
    double median = Percentile(trips, 0.5);
    double p99 = Percentile(trips, 0.99);
    double bareMedian = Percentile(bare, 0.5);
    double bareP99 = Percentile(bare, 0.99);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["bare_median_us"] = bareMedian;
    state.counters["bare_p99_us"] = bareP99;
    state.counters["ratio_median"] = median / bareMedian;
    state.counters["ratio_p99"] = p99 / bareP99;
    reader.reset();
    writer.reset();
}

void BM_ReliableWriteToRemoteChangeEvent(benchmark::State& state) {
    WriteToRemoteEvent(state, Path::Reliable);
}
void BM_UnreliableWriteToRemoteChangeEvent(benchmark::State& state) {
    WriteToRemoteEvent(state, Path::Unreliable);
}

BENCHMARK(BM_ReliableWriteToRemoteChangeEvent)
    ->Iterations(SAMPLES)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreliableWriteToRemoteChangeEvent)
    ->Iterations(SAMPLES)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
