#pragma once

#include "tests/support/PlatformSim.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_harness {

// A headset in a test: a world on the real clock, set up with the settings of a running local
// platform, and a frame pump that runs until a condition holds or a watchdog fires.
class HeadsetHarness {
public:
    explicit HeadsetHarness(const test_support::PlatformSim& simulator);
    // The same with another settings file (PlatformSim::SettingsWith).
    explicit HeadsetHarness(const std::string& settingsFile);
    ~HeadsetHarness();

    // Steps frames until `done` holds; false when `timeout` of real time passed first.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Starts `routine` on a host component and runs frames until it has ended.
    bool Run(engine::Routine<> routine,
             std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // Runs `routine` to its end and gives its value; none (a test failure) when the watchdog
    // fired first.
    template <typename T>
    std::optional<T> Value(engine::Routine<T> routine,
                           std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        std::optional<T> value;
        bool ended = Run(
            [](engine::Routine<T> inner, std::optional<T>& out) -> engine::Routine<> {
                out = co_await std::move(inner);
            }(std::move(routine), value),
            timeout);
        if (!ended) ADD_FAILURE() << "the routine did not end in time";
        return value;
    }

    engine::World& World() { return *world; }
    engine::LogCapture& Log() { return capture; }

    // An exception that the frame loop logs fails the test when the headset goes away, unless
    // the test expects one whose line contains `fragment`.
    void ExpectException(std::string fragment) {
        expectedExceptions.push_back(std::move(fragment));
    }

private:
    void CheckForUnexpectedExceptions() const;

    engine::LogCapture capture;
    engine::LogCapture exceptionWatch;  // never cleared by the test
    std::vector<std::string> expectedExceptions;
    engine::RealClock clock;
    std::unique_ptr<engine::World> world;
};

// The simulator, started once per test program and shared by its tests.
test_support::PlatformSim& SharedSimulator();

}  // namespace test_harness
