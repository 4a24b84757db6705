#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

// What the benches report of their samples.
namespace bench::common {

// The sample below which `fraction` of them lie (0.5 the median, 0.99 the p99); the samples are
// not empty.
inline double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

inline double Mean(const std::vector<double>& samples) {
    return std::accumulate(samples.begin(), samples.end(), 0.0) /
           static_cast<double>(samples.size());
}

// The median of `samples` as counter `name`, with their lowest and highest beside it as
// `name`_min and `name`_max.
inline void CountMedianAndSpread(benchmark::State& state, const std::string& name,
                                 const std::vector<double>& samples) {
    state.counters[name] = Percentile(samples, 0.5);
    state.counters[name + "_min"] = Percentile(samples, 0.0);
    state.counters[name + "_max"] = Percentile(samples, 1.0);
}

}  // namespace bench::common
