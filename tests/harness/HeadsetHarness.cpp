/*
 * Builds a world from a settings file, steps it frame by frame for a test, and turns logged
 * exceptions into test failures. Construction applies the settings before a test can run a frame.
 * Run starts a routine and leaves the stepping to RunUntil, and the destructor checks the log
 * last.
 */
#include "tests/harness/HeadsetHarness.h"

#include "src/app/AppSettings.h"

#include "engine/core/Component.h"

#include <gtest/gtest.h>

#include <thread>

namespace test_harness {
namespace {

class RoutineHost : public engine::Component {};

}  // namespace

HeadsetHarness::HeadsetHarness(const test_support::PlatformSim& simulator)
    : HeadsetHarness(simulator.settingsPath()) {}

// The world is built on the clock member, which is declared before it and so exists first and
// outlives it. A failed load is reported and leaves the world without applied settings.
HeadsetHarness::HeadsetHarness(const std::string& settingsFile)
    : world(std::make_unique<engine::World>(clock)) {
    auto settings = engine::platform::Settings::LoadFile(settingsFile);
    if (!settings) {
        ADD_FAILURE() << "The simulator's settings did not load: " << settings.ErrorText();
        return;
    }
    EXPECT_TRUE(ApplyAppSettings(std::move(settings).Value()));
}

HeadsetHarness::~HeadsetHarness() {
    // The world goes first, so an exception logged during its teardown is still caught by the
    // check.
    world.reset();
    CheckForUnexpectedExceptions();
}

void HeadsetHarness::CheckForUnexpectedExceptions() const {
    // The lines the engine writes when a lifecycle call, a listener, a routine or a task threw.
    static const char* const EXCEPTION_LINES[] = {"Exception in ", "Routine ended by exception",
                                                  "Task failed: "};
    for (const engine::LogEntry& entry : exceptionWatch.Entries()) {
        if (entry.level != engine::LogLevel::Error) continue;
        bool isException = false;
        for (const char* line : EXCEPTION_LINES)
            isException = isException || entry.message.find(line) != std::string::npos;
        if (!isException) continue;
        bool expected = false;
        // A plain substring match: an empty fragment would excuse every exception line.
        for (const std::string& fragment : expectedExceptions)
            expected = expected || entry.message.find(fragment) != std::string::npos;
        if (!expected) {
            // One failure names the first; the rest follow from it more often than not.
            ADD_FAILURE() << "the frame loop logged an exception: " << entry.message;
            return;
        }
    }
}

bool HeadsetHarness::RunUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The deadline counts only while the condition is unmet: one that already holds returns
        // true without a frame, even with a zero timeout.
        if (std::chrono::steady_clock::now() > deadline) return false;
        world->RunFrame();
        // Give the transfer thread the processor between frames; the watchdog bounds the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool HeadsetHarness::Run(engine::Routine<> routine, std::chrono::milliseconds timeout) {
    // Each call adds a new host object, which stays in the world afterwards.
    auto& host = world->CreateObject("RoutineHost").AddComponent<RoutineHost>();
    engine::RoutineId id = host.StartRoutine(std::move(routine));
    return RunUntil([&] { return !world->GetScheduler().IsRunning(id); }, timeout);
}

test_support::PlatformSim& SharedSimulator() {
    static std::unique_ptr<test_support::PlatformSim> simulator = [] {
        auto started = test_support::PlatformSim::Start();
        if (!started.simulator) {
            ADD_FAILURE() << "The local platform did not start: " << started.error;
            // The caller is owed a reference, and without a simulator there is nothing to refer
            // to.
            std::abort();
        }
        return std::move(started.simulator);
    }();
    return *simulator;
}

}  // namespace test_harness
