/*
 * Brings up the room server before the simulator, because the simulator is started with that
 * server's credentials file, and then builds the settings and connections of a test's own room
 * client against the same server.
 */
#include "tests/support/RoomPlatformTest.h"

#include "engine/realtime/NatsRoomConnection.h"

#include <cstdlib>

namespace test_support {

void RoomPlatformTest::SetUp() {
    ASSERT_TRUE(nats.Start());
    auto started = PlatformSim::StartForRoom(nats.CredentialsFile().string());
    // A failed start leaves simulator empty; stopping here keeps the lines below from
    // dereferencing a null platform.
    ASSERT_TRUE(started.simulator) << started.error;
    platform = std::move(started.simulator);
    folder = std::filesystem::path(platform->settingsPath()).parent_path();
    // Refresh tokens stay in memory, away from the session keyring of the sign-in tests.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

engine::realtime::RoomSettings RoomPlatformTest::ClientSettings(const std::string& environment) {
    engine::realtime::RoomSettings settings;
    settings.url = nats.Url();
    settings.credential = nats.Issue(environment);
    settings.heartbeatSeconds = 0.1;
    return settings;
}

engine::realtime::RoomClient::ConnectionFactory RoomPlatformTest::NatsConnections() {
    return [](const engine::realtime::RoomSettings& settings) {
        return engine::realtime::MakeNatsRoomConnection(settings);
    };
}

}  // namespace test_support
