#pragma once

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/PlatformSim.h"

#include "engine/realtime/RoomClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// The fixture of end-to-end tests whose headsets meet in a room: a nats-server with an account
// for each environment (acme.test unless a test's fixture names others) and the local platform
// that hands the credentials to the headsets it signs in. Tests that use it build
// tests/engine/realtime/NatsServerProcess.cpp and this fixture's source, and link engine_realtime.
class RoomPlatformTest : public ::testing::Test {
protected:
    explicit RoomPlatformTest(std::vector<std::string> environments = {"acme.test"})
        : nats(std::move(environments)) {}
    void SetUp() override;

    // The settings of the test's own room client in `environment`: this fixture's server, a
    // credential of that environment, and a short heartbeat so that a headset's leave shows soon.
    engine::realtime::RoomSettings ClientSettings(const std::string& environment = "acme.test");
    // Connections of the test's own room client to the real server.
    static engine::realtime::RoomClient::ConnectionFactory NatsConnections();

    engine::realtime::testing::NatsServerProcess nats;
    std::unique_ptr<PlatformSim> platform;
    // The folder of the simulator's settings file, for the headsets' files.
    std::filesystem::path folder;
};

}  // namespace test_support
