#include "tests/engine/platform/EnvironmentOverride.h"
#include "tests/engine/platform/TemporaryFolder.h"

#include "engine/core/Log.h"
#include "engine/platform/CredentialStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace engine::platform {
namespace {

using test::EnvironmentOverride;

size_t CountWarnings(const LogCapture& capture) {
    size_t count = 0;
    for (const auto& entry : capture.Entries()) count += entry.level == LogLevel::Warning ? 1 : 0;
    return count;
}

// Without a reachable session bus the store lives in memory, says so once, and still works.
TEST(CredentialStoreTest, FallsBackToMemoryWithOneWarningWithoutABus) {
    test::TemporaryFolder folder;
    const std::vector<std::pair<std::string, std::optional<std::string>>> buses = {
        {"no session bus", std::nullopt},
        {"empty address", ""},
        {"bus socket that no one serves", "unix:path=" + (folder.Path() / "no-bus").string()},
    };
    for (const auto& [name, address] : buses) {
        SCOPED_TRACE(name);
        EnvironmentOverride bus{"DBUS_SESSION_BUS_ADDRESS", address};
        LogCapture capture;
        auto store = CredentialStore::Create();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Backend(), CredentialBackend::Memory);
        EXPECT_EQ(capture.Entries().size(), 1u) << capture.Text();
        EXPECT_EQ(CountWarnings(capture), 1u);
        EXPECT_TRUE(capture.Contains("credentials are kept in memory only", LogLevel::Warning));

        ASSERT_TRUE(store->Store("refreshToken", "value"));
        EXPECT_EQ(store->Lookup("refreshToken"), "value");
        EXPECT_EQ(CountWarnings(capture), 1u);
    }
}

// A session bus where no secret service runs (gnome-keyring installed but not started) must not
// start one through bus activation, which would wait on a password prompt.
TEST(CredentialStoreTest, FallsBackToMemoryOnABusWithoutASecretService) {
    std::error_code error;
    if (!std::filesystem::exists("/usr/bin/dbus-run-session", error))
        GTEST_SKIP() << "dbus-run-session is missing";
    std::string command =
        std::string{"/usr/bin/dbus-run-session -- "} + ORVEL_KEYRING_PROBE + " backend 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> buffer{};
    while (size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), count);
    int status = ::pclose(pipe);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "memory warnings=1\n");
}

}  // namespace
}  // namespace engine::platform
