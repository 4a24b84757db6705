// What keeping the room's bucket on three nodes costs a reliable write: the time from a write on
// one headset to its change event on another (with the writer's confirmation), in a room whose
// bucket is on a single server (one copy) and in one on a three-node cluster (three copies),
// both running at once on loopback. The two trips are interleaved (their order alternating) once
// per 11.1 ms slot, as at 90 Hz, after a warm-up; every headset steps a frame in every slot and
// the frame loops run flat out from a write to its event. Reports each room's median and 99th
// percentile and the cluster's ratios to the single server as counters.
#include "tests/engine/realtime/Headset.h"
#include "tests/engine/realtime/NatsClusterProcess.h"
#include "tests/engine/realtime/NatsServerProcess.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using engine::realtime::MakeNatsRoomConnection;
using engine::realtime::RoomSettings;
using engine::realtime::testing::Headset;
using engine::realtime::testing::NatsClusterProcess;
using engine::realtime::testing::NatsServerProcess;
using engine::realtime::testing::PumpUntil;
using Clock = std::chrono::steady_clock;

constexpr int WARM_UP_SAMPLES = 300;
constexpr int SAMPLES = 3000;
constexpr auto SLOT = std::chrono::nanoseconds(1'000'000'000 / 90);

double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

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
        return std::chrono::duration<double, std::micro>(fired - written).count();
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
    std::vector<double> oneCopy, threeCopies;
    for (auto _ : state) {
        oneCopy.clear();
        threeCopies.clear();
        Clock::time_point next = Clock::now();
        for (int sample = 0; sample < WARM_UP_SAMPLES + SAMPLES; ++sample) {
            next += SLOT;
            std::this_thread::sleep_until(next);
            one.Step();
            three.Step();
            double single = 0.0, replicated = 0.0;
            if (sample % 2 == 0) {
                single = one.Trip();
                replicated = three.Trip();
            } else {
                replicated = three.Trip();
                single = one.Trip();
            }
            if (sample < WARM_UP_SAMPLES) continue;
            oneCopy.push_back(single);
            threeCopies.push_back(replicated);
        }
        state.SetIterationTime(Percentile(threeCopies, 0.5) / 1e6);
    }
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
