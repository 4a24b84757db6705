#include "tests/support/RoomPlatformTest.h"

#include <cstdlib>

namespace test_support {

void RoomPlatformTest::SetUp() {
    ASSERT_TRUE(nats.Start());
    auto started = PlatformSim::StartForRoom(nats.CredentialsFile().string());
    ASSERT_TRUE(started.simulator) << started.error;
    platform = std::move(started.simulator);
    folder = std::filesystem::path(platform->settingsPath()).parent_path();
    // Refresh tokens stay in memory, away from the session keyring of the sign-in tests.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace test_support
