// What keeping the room's bucket on three nodes costs a reliable write: the time from a write on
// one headset to its change event on another (with the writer's confirmation), in a room whose
// bucket is on a single server (one copy) and in one on a three-node cluster (three copies),
// both running at once on loopback. The two trips are interleaved (their order alternating) once
// per 11.1 ms slot, as at 90 Hz, after a warm-up; every headset steps a frame in every slot and
// the frame loops run flat out from a write to its event. Reports each room's median and 99th
// percentile and the cluster's ratios to the single server as counters.
#include "bench/realtime/SlotSamples.h"
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsClusterProcess.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using bench::realtime::Clock;
using bench::realtime::Micros;
using bench::realtime::PairedSamples;
using bench::realtime::Percentile;
using bench::realtime::SamplePairedSlots;
using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsClusterProcess;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::PumpUntil;

constexpr int WARM_UP_SAMPLES = 300;
constexpr int SAMPLES = 3000;

// A writer and a reader in one room.
class RoomPair {
public:
    RoomPair(const RoomSettings& writerSettings, const RoomSettings& readerSettings) {
        auto factory = [](const RoomSettings& settings) {
            return MakeNatsRoomConnection(settings);
        };
        writer = std::make_unique<Headset>(writerSettings, factory);
        reader = std::make_unique<Headset>(readerSettings, factory);
        writer->client->Connect("acme.test");
        reader->client->Connect("acme.test");
    }

    bool Join() {
        if (!PumpUntil([&] { Step(); },
                       [&] { return writer->SharedModel() && reader->SharedModel(); },
                       std::chrono::seconds(60))) {
            return false;
        }
        reader->SharedModel()->numberDidChange.AddListener(
            [this](auto&, const std::int32_t&) { fired = Clock::now(); });
        return true;
    }

    void Step() {
        reader->Step();
        writer->Step();
    }

    // One reliable trip in microseconds.
    double Trip() {
        fired = {};
        const auto written = Clock::now();
        writer->SharedModel()->number.Set(++value);
        writer->client->Flush();
        while (fired == Clock::time_point{} ||
               writer->SharedModel()->number.PendingConfirmation()) {
            Step();
        }
        return Micros(fired - written);
    }

private:
    std::unique_ptr<Headset> writer;
    std::unique_ptr<Headset> reader;
    Clock::time_point fired;
    std::int32_t value = 0;
};

void BM_ReliableWriteOnThreeReplicasAgainstOne(benchmark::State& state) {
    NatsServerProcess single;
    NatsClusterProcess cluster;
    if (!single.Start() || !cluster.Start()) {
        state.SkipWithError("the room servers did not start");
        return;
    }
    RoomPair one(single.SettingsFor(), single.SettingsFor());
    RoomPair three(cluster.SettingsFor(), cluster.SettingsFor());
    if (!one.Join() || !three.Join()) {
        state.SkipWithError("the headsets did not join");
        return;
    }
    PairedSamples samples;
    for (auto _ : state) {
        samples = SamplePairedSlots(
            WARM_UP_SAMPLES, SAMPLES,
            [&] {
                one.Step();
                three.Step();
            },
            [&] { return one.Trip(); }, [&] { return three.Trip(); });
        state.SetIterationTime(Percentile(samples.second, 0.5) / 1e6);
    }
    const std::vector<double>& oneCopy = samples.first;
    const std::vector<double>& threeCopies = samples.second;
    const double median1 = Percentile(oneCopy, 0.5), p99of1 = Percentile(oneCopy, 0.99);
    const double median3 = Percentile(threeCopies, 0.5), p99of3 = Percentile(threeCopies, 0.99);
    state.counters["samples"] = static_cast<double>(threeCopies.size());
    state.counters["r1_median_us"] = median1;
    state.counters["r1_p99_us"] = p99of1;
    state.counters["r3_median_us"] = median3;
    state.counters["r3_p99_us"] = p99of3;
    state.counters["ratio_median"] = median3 / median1;
    state.counters["ratio_p99"] = p99of3 / p99of1;
}

BENCHMARK(BM_ReliableWriteOnThreeReplicasAgainstOne)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
