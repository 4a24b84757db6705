// One engine frame over 10,000 active objects whose component has empty per-frame callbacks,
// against the floor it cannot beat: a plain loop of virtual calls. The frame's callbacks are
// counted, so the counter "per_virtual_call" divides its time by as many baseline calls as it
// made (fixed steps do not come once a frame), from one run.

#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int OBJECT_COUNT = 10'000;

std::int64_t callbacks = 0;

class EmptyUpdate : public engine::Component {
protected:
    void FixedUpdate() override { ++callbacks; }
    void Update() override { ++callbacks; }
    void LateUpdate() override { ++callbacks; }
};

struct Callable {
    virtual ~Callable() = default;
    virtual void Update() = 0;
};

struct EmptyCallable : Callable {
    void Update() override { ++callbacks; }
};

double nanosecondsPerCall = 0.0;

void BM_VirtualCallLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Callable>> callables;
    for (int index = 0; index < OBJECT_COUNT; ++index) {
        callables.push_back(std::make_unique<EmptyCallable>());
    }
    for (auto _ : state) {
        for (auto& callable : callables) {
            Callable* target = callable.get();
            benchmark::DoNotOptimize(target);  // keep the call virtual
            target->Update();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
    auto start = std::chrono::steady_clock::now();
    constexpr int ROUNDS = 2000;
    for (int round = 0; round < ROUNDS; ++round) {
        for (auto& callable : callables) {
            Callable* target = callable.get();
            benchmark::DoNotOptimize(target);
            target->Update();
        }
        benchmark::ClobberMemory();
    }
    nanosecondsPerCall =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        (static_cast<double>(ROUNDS) * OBJECT_COUNT);
}

void BM_EngineFrame(benchmark::State& state) {
    engine::ManualClock clock;
    engine::World world(clock);
    for (int index = 0; index < OBJECT_COUNT; ++index) {
        world.CreateObject("Object").AddComponent<EmptyUpdate>();
    }
    world.Step(0.0);  // Start
    callbacks = 0;
    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        world.Step(1.0 / 90.0);
        ++frames;
    }
    double frameNanoseconds =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(frames);
    double callsPerFrame = static_cast<double>(callbacks) / static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
    state.counters["calls_per_frame"] = callsPerFrame;
    if (nanosecondsPerCall > 0 && callsPerFrame > 0) {
        state.counters["per_virtual_call"] =
            frameNanoseconds / (callsPerFrame * nanosecondsPerCall);
    }
}

// The baseline runs first so the frame's ratio is taken against this run's machine state.
BENCHMARK(BM_VirtualCallLoop);
BENCHMARK(BM_EngineFrame);

}  // namespace

BENCHMARK_MAIN();
