#pragma once

#include "bench/common/Percentiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench::realtime {

using Clock = std::chrono::steady_clock;

// One frame at 90 Hz: every headset steps once per slot.
inline constexpr auto SLOT = std::chrono::nanoseconds(1'000'000'000 / 90);

using bench::common::Percentile;

inline double Micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The counters `<prefix>median<suffix>` and `<prefix>p99<suffix>` of the samples.
inline void ReportPercentiles(benchmark::State& state, const std::string& prefix,
                              const std::vector<double>& samples, const std::string& suffix) {
    state.counters[prefix + "median" + suffix] = Percentile(samples, 0.5);
    state.counters[prefix + "p99" + suffix] = Percentile(samples, 0.99);
}

// Each sample's first over its second, the second kept off zero.
inline std::vector<double> Ratios(const std::vector<double>& over,
                                  const std::vector<double>& under) {
    std::vector<double> ratios;
    ratios.reserve(over.size());
    for (std::size_t index = 0; index < over.size(); ++index) {
        ratios.push_back(over[index] / std::max(under[index], 1e-3));
    }
    return ratios;
}

struct PairedSamples {
    std::vector<double> first;
    std::vector<double> second;
};

// Two measurements made in the same slot, so that both see the same moment of the machine's load:
// at each slot `eachSlot` runs (the headsets' frame), then `first` and `second`, their order
// alternating from slot to slot. Each returns its own measurement. The warm-up's slots are
// measured alike and dropped.
template <typename EachSlot, typename First, typename Second>
PairedSamples SamplePairedSlots(int warmUp, int count, EachSlot&& eachSlot, First&& first,
                                Second&& second) {
    PairedSamples samples;
    samples.first.reserve(static_cast<std::size_t>(count));
    samples.second.reserve(static_cast<std::size_t>(count));
    Clock::time_point next = Clock::now();
    for (int slot = 0; slot < warmUp + count; ++slot) {
        next += SLOT;
        std::this_thread::sleep_until(next);
        eachSlot();
        double firstSample = 0.0, secondSample = 0.0;
        if (slot % 2 == 0) {
            firstSample = first();
            secondSample = second();
        } else {
            secondSample = second();
            firstSample = first();
        }
        if (slot < warmUp) continue;
        samples.first.push_back(firstSample);
        samples.second.push_back(secondSample);
    }
    return samples;
}

}  // namespace bench::realtime
