#pragma once

#include "tests/harness/HeadsetHarness.h"

#include <gtest/gtest.h>

// The fixture of the hub tests that run the hub panel against the local platform: a headset
// signed in as "ada" at acme.test, the hub templates registered, a tracking origin with the main
// camera 1.6 m above it looking along +z, and no faults or requests left from an earlier test.
namespace hub_test {

class HubPanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the hub panel and waits for its first page of cards.
    void OpenHub();

    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    test_harness::HeadsetHarness headset{simulator};
};

}  // namespace hub_test
