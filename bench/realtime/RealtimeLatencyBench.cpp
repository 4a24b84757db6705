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
#include "bench/realtime/BareConnections.h"
#include "bench/realtime/SlotSamples.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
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
using bench::realtime::SLOT;
using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::PumpUntil;

constexpr int WARM_UP_SAMPLES = 300;
constexpr int SAMPLES = 5000;
constexpr int PACED_WARM_UP_SAMPLES = 50;
constexpr int PACED_SAMPLES = 1500;
// A paced write whose event has not fired after this many frames is lost.
constexpr int PACED_GIVE_UP_FRAMES = 900;

// A bare core publish to a subscriber on a second connection.
class BareTrip {
public:
    explicit BareTrip(const NatsServerProcess& server)
        : connections(
              server, "bench.bare",
              [](void* self) {
                  static_cast<BareTrip*>(self)->arrived = Clock::now().time_since_epoch().count();
              },
              this) {}

    bool Ready() const { return connections.Ready(); }

    // One trip in microseconds.
    double Run() {
        arrived = 0;
        const auto sent = Clock::now();
        connections.Publish("x", 1);
        while (arrived == 0) {
        }
        return Micros(Clock::time_point(Clock::duration(arrived.load())) - sent);
    }

private:
    std::atomic<Clock::time_point::rep> arrived{0};
    // Last, so that its subscription ends before `arrived` does.
    BareConnections connections;
};

// Reliable writes the number property and also waits for its confirmation; Unreliable writes the
// stamp property and waits for the event alone.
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

    PairedSamples samples;
    for (auto _ : state) {
        samples = SamplePairedSlots(
            WARM_UP_SAMPLES, SAMPLES, [&] { pair.Step(); }, [&] { return bareTrip.Run(); },
            roomTrip);
        state.SetIterationTime(Percentile(samples.second, 0.5) / 1e6);
    }
    const std::vector<double>& bare = samples.first;
    const std::vector<double>& room = samples.second;
    state.counters["samples"] = static_cast<double>(room.size());
    ReportPercentiles(state, "", room, "_us");
    ReportPercentiles(state, "bare_", bare, "_us");
    // Each room trip over the bare trip of its own slot.
    ReportPercentiles(state, "ratio_", Ratios(room, bare), "");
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
    ReportPercentiles(state, "", latencies, "_us");
    // The reader's frames after the write until the one that fired the event (1: the first).
    ReportPercentiles(state, "frames_", frames, "");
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
