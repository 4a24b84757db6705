// The time from a property write on one headset to its change event on another, through a
// nats-server on loopback, two ways:
// - the room's path against a bare publish-to-subscriber trip on two plain connections of the
//   same server. The two kinds of trip are made in the same 11.1 ms slot (90 Hz), their order
//   alternating, after a warm-up, and both headsets step one frame in every slot; once a write is
//   made, their frame loops run flat out until the event has fired (and, for a reliable write,
//   the writer has its confirmation). Each room trip is divided by the bare trip of its own slot,
//   so that both saw the same moment of the machine's load; the ratios' median and 99th
//   percentile are the counters `ratio_median` and `ratio_p99`.
// - as a headset meets it (`FramePaced`): both frame loops paced at 90 Hz, the reader's half a
//   frame after the writer's, the write made in one of the writer's frames and sent at its end,
//   the event fired in a later frame of the reader.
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
constexpr int PACED_WARM_UP_SAMPLES = 50;
constexpr int PACED_SAMPLES = 1500;
constexpr auto SLOT = std::chrono::nanoseconds(1'000'000'000 / 90);
// A paced write whose event has not fired after this many frames is lost.
constexpr int PACED_GIVE_UP_FRAMES = 900;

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

// Two headsets in one room of the server, and the write that one makes for the other to hear.
class HeadsetPair {
public:
    explicit HeadsetPair(const NatsServerProcess& server) {
        auto factory = [](const RoomSettings& roomSettings) {
            return MakeNatsRoomConnection(roomSettings);
        };
        writer = std::make_unique<Headset>(server.SettingsFor(), factory);
        reader = std::make_unique<Headset>(server.SettingsFor(), factory);
        writer->client->Connect("acme.test");
        reader->client->Connect("acme.test");
        if (!PumpUntil([this] { Step(); },
                       [this] { return writer->SharedModel() && reader->SharedModel(); })) {
            return;
        }
        reader->SharedModel()->numberDidChange.AddListener(
            [this](auto&, const std::int32_t&) { fired = Clock::now(); });
        reader->SharedModel()->stampDidChange.AddListener(
            [this](auto&, const std::int64_t&) { fired = Clock::now(); });
        ready = true;
    }
    ~HeadsetPair() {
        reader.reset();
        writer.reset();
    }

    bool Ready() const { return ready; }
    void Step() {
        reader->Step();
        writer->Step();
    }
    // A new value on the writer's shared model, as the app sets one in a frame.
    void Write(Path path) {
        ++value;
        fired = {};
        if (path == Path::Reliable) {
            writer->SharedModel()->number.Set(value);
        } else {
            writer->SharedModel()->stamp.Set(value);
        }
    }
    // The reader's event fired (and a reliable write is confirmed to the writer).
    bool Arrived(Path path) const {
        return fired != Clock::time_point{} &&
               (path == Path::Unreliable || !writer->SharedModel()->number.PendingConfirmation());
    }

    std::unique_ptr<Headset> writer;
    std::unique_ptr<Headset> reader;
    Clock::time_point fired;

private:
    bool ready = false;
    std::int32_t value = 0;
};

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
    HeadsetPair pair(server);
    if (!pair.Ready()) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    auto roomTrip = [&] {
        const auto written = Clock::now();
        pair.Write(path);
        pair.writer->client->Flush();
        while (!pair.Arrived(path)) pair.Step();
        return Micros(pair.fired - written);
    };

    std::vector<double> bare, room, ratios;
    bare.reserve(SAMPLES);
    room.reserve(SAMPLES);
    ratios.reserve(SAMPLES);
    for (auto _ : state) {
        bare.clear();
        room.clear();
        ratios.clear();
        Clock::time_point next = Clock::now();
        for (int sample = 0; sample < WARM_UP_SAMPLES + SAMPLES; ++sample) {
            next += SLOT;
            std::this_thread::sleep_until(next);
            pair.Step();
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
            ratios.push_back(roomMicros / std::max(bareMicros, 1e-3));
        }
        state.SetIterationTime(Percentile(room, 0.5) / 1e6);
    }
    state.counters["samples"] = static_cast<double>(room.size());
    state.counters["median_us"] = Percentile(room, 0.5);
    state.counters["p99_us"] = Percentile(room, 0.99);
    state.counters["bare_median_us"] = Percentile(bare, 0.5);
    state.counters["bare_p99_us"] = Percentile(bare, 0.99);
    // Each room trip over the bare trip of its own slot.
    state.counters["ratio_median"] = Percentile(ratios, 0.5);
    state.counters["ratio_p99"] = Percentile(ratios, 0.99);
}

// Both frame loops at 90 Hz, the reader's frames half a frame after the writer's (two headsets'
// frames fall at any phase of each other; half a frame is the median): the writer sets the value
// in a frame (its end sends it), then each steps at its own frames until the reader's event has
// fired (and a reliable write is confirmed).
void PacedWriteToRemoteEvent(benchmark::State& state, Path path) {
    NatsServerProcess server;
    if (!server.Start()) {
        state.SkipWithError("nats-server did not start");
        return;
    }
    HeadsetPair pair(server);
    if (!pair.Ready()) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    std::vector<double> latencies, frames;
    latencies.reserve(PACED_SAMPLES);
    frames.reserve(PACED_SAMPLES);
    for (auto _ : state) {
        latencies.clear();
        frames.clear();
        Clock::time_point next = Clock::now();
        for (int sample = 0; sample < PACED_WARM_UP_SAMPLES + PACED_SAMPLES; ++sample) {
            next += SLOT;
            std::this_thread::sleep_until(next);
            const auto written = Clock::now();
            pair.Write(path);
            pair.writer->Step();
            // The reader's frames from the write to its event.
            int readerFrames = 0, framesToEvent = 0;
            while (!pair.Arrived(path)) {
                if (readerFrames == PACED_GIVE_UP_FRAMES) {
                    state.SkipWithError("a write never reached the other headset");
                    return;
                }
                std::this_thread::sleep_until(next + SLOT / 2);
                pair.reader->Step();
                ++readerFrames;
                if (framesToEvent == 0 && pair.fired != Clock::time_point{}) {
                    framesToEvent = readerFrames;
                }
                if (pair.Arrived(path)) break;
                next += SLOT;
                std::this_thread::sleep_until(next);
                pair.writer->Step();
            }
            if (sample < PACED_WARM_UP_SAMPLES) continue;
            latencies.push_back(Micros(pair.fired - written));
            frames.push_back(framesToEvent);
        }
        state.SetIterationTime(Percentile(latencies, 0.5) / 1e6);
    }
    state.counters["samples"] = static_cast<double>(latencies.size());
    state.counters["median_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    // The reader's frames after the write until the one that fired the event (1: the first).
    state.counters["frames_median"] = Percentile(frames, 0.5);
    state.counters["frames_p99"] = Percentile(frames, 0.99);
}

void BM_ReliableWriteToRemoteChangeEvent(benchmark::State& state) {
    WriteToRemoteEvent(state, Path::Reliable);
}
void BM_UnreliableWriteToRemoteChangeEvent(benchmark::State& state) {
    WriteToRemoteEvent(state, Path::Unreliable);
}
void BM_ReliableWriteToRemoteChangeEventFramePaced(benchmark::State& state) {
    PacedWriteToRemoteEvent(state, Path::Reliable);
}
void BM_UnreliableWriteToRemoteChangeEventFramePaced(benchmark::State& state) {
    PacedWriteToRemoteEvent(state, Path::Unreliable);
}

BENCHMARK(BM_ReliableWriteToRemoteChangeEvent)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreliableWriteToRemoteChangeEvent)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReliableWriteToRemoteChangeEventFramePaced)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreliableWriteToRemoteChangeEventFramePaced)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
