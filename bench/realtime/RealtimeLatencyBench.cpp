// The time from a property write on one headset to its change event on another, through a
// nats-server on loopback, against a bare publish-to-subscriber trip on two plain connections of
// the same server. The two kinds of trip are interleaved (their order alternating) once per
// 11.1 ms slot, as at 90 Hz, after a warm-up, and both headsets step one frame in every slot;
// once a write is made, their frame loops run flat out until the event has fired (and, for a
// reliable write, the writer has its confirmation). Reports medians, 99th percentiles and their
// ratios as counters.
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>
#include <nats/nats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomCredential;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::PumpUntil;
using engine::realtime::testing::UseCredential;
using Clock = std::chrono::steady_clock;

constexpr int WARM_UP_SAMPLES = 300;
constexpr int SAMPLES = 5000;
constexpr auto SLOT = std::chrono::nanoseconds(1'000'000'000 / 90);

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    std::size_t index =
        static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return samples[index];
}

double Micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// A bare core publish to a subscriber on a second connection.
class BareTrip {
public:
    explicit BareTrip(const NatsServerProcess& server) : credential(server.OperatorOf()) {
        if (!Connect(server, &publisher) || !Connect(server, &subscriber)) return;
        natsConnection_Subscribe(
            &subscription, subscriber, "bench.bare",
            [](natsConnection*, natsSubscription*, natsMsg* message, void* closure) {
                static_cast<BareTrip*>(closure)->arrived = Clock::now().time_since_epoch().count();
                natsMsg_Destroy(message);
            },
            this);
        natsConnection_Flush(subscriber);
    }
    ~BareTrip() {
        if (subscription) natsSubscription_Destroy(subscription);
        natsConnection_Destroy(publisher);
        natsConnection_Destroy(subscriber);
    }

    bool Ready() const { return subscription != nullptr; }

    // One trip in microseconds.
    double Run() {
        arrived = 0;
        const auto sent = Clock::now();
        natsConnection_Publish(publisher, "bench.bare", "x", 1);
        while (arrived == 0) {
        }
        return Micros(Clock::time_point(Clock::duration(arrived.load())) - sent);
    }

private:
    bool Connect(const NatsServerProcess& server, natsConnection** connection) {
        natsOptions* options = nullptr;
        natsOptions_Create(&options);
        natsOptions_SetURL(options, server.Url().c_str());
        UseCredential(options, credential);
        // As the room connection sends: at once, without waiting for the flusher.
        natsOptions_SetSendAsap(options, true);
        natsStatus status = natsConnection_Connect(connection, options);
        natsOptions_Destroy(options);
        return status == NATS_OK;
    }

    // The platform's own user of the room's account, which may use any subject.
    RoomCredential credential;
    natsConnection* publisher = nullptr;
    natsConnection* subscriber = nullptr;
    natsSubscription* subscription = nullptr;
    std::atomic<Clock::time_point::rep> arrived{0};
};

enum class Path { Reliable, Unreliable };

void WriteToRemoteEvent(benchmark::State& state, Path path) {
    NatsServerProcess server;
    if (!server.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    BareTrip bareTrip(server);
    if (!bareTrip.Ready()) {
        state.SkipWithError("no bare connection");
        return;
    }
    auto factory = [](const RoomSettings& roomSettings) {
        return MakeNatsRoomConnection(roomSettings);
    };
    auto writer = std::make_unique<Headset>(server.SettingsFor(), factory);
    auto reader = std::make_unique<Headset>(server.SettingsFor(), factory);
    writer->client->Connect("acme.test");
    reader->client->Connect("acme.test");
    auto step = [&] {
        reader->Step();
        writer->Step();
    };
    if (!PumpUntil(step, [&] { return writer->SharedModel() && reader->SharedModel(); })) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    Clock::time_point fired;
    reader->SharedModel()->numberDidChange.AddListener(
        [&](auto&, const std::int32_t&) { fired = Clock::now(); });
    reader->SharedModel()->stampDidChange.AddListener(
        [&](auto&, const std::int64_t&) { fired = Clock::now(); });

    std::int32_t value = 0;
    auto roomTrip = [&] {
        ++value;
        fired = {};
        const auto written = Clock::now();
        if (path == Path::Reliable) {
            writer->SharedModel()->number.Set(value);
        } else {
            writer->SharedModel()->stamp.Set(value);
        }
        writer->client->Flush();
        while (fired == Clock::time_point{} ||
               (path == Path::Reliable && writer->SharedModel()->number.PendingConfirmation())) {
            step();
        }
        return Micros(fired - written);
    };

    std::vector<double> bare, room;
    bare.reserve(SAMPLES);
    room.reserve(SAMPLES);
    for (auto _ : state) {
        bare.clear();
        room.clear();
        Clock::time_point next = Clock::now();
        for (int sample = 0; sample < WARM_UP_SAMPLES + SAMPLES; ++sample) {
            next += SLOT;
            std::this_thread::sleep_until(next);
            step();
            double bareMicros = 0.0, roomMicros = 0.0;
            if (sample % 2 == 0) {
                bareMicros = bareTrip.Run();
                roomMicros = roomTrip();
            } else {
                roomMicros = roomTrip();
                bareMicros = bareTrip.Run();
            }
            if (sample < WARM_UP_SAMPLES) continue;
            bare.push_back(bareMicros);
            room.push_back(roomMicros);
        }
        state.SetIterationTime(Percentile(room, 0.5) / 1e6);
    }
    const double median = Percentile(room, 0.5);
    const double p99 = Percentile(room, 0.99);
    const double bareMedian = Percentile(bare, 0.5);
    const double bareP99 = Percentile(bare, 0.99);
    state.counters["samples"] = static_cast<double>(room.size());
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
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreliableWriteToRemoteChangeEvent)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
