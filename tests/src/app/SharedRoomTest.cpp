// Two headsets signed in to one environment meet in the shared scene's room: each sees an avatar
// for both, through a real nats-server on loopback.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

std::string SignInAndMeet(const std::string& domainKeys) {
    std::string scenario = "wait-object SignIn/Canvas_Sync/Keyboard/Keys/A 10\n";
    for (char key : domainKeys) {
        scenario += std::string("click SignIn/Canvas_Sync/Keyboard/Keys/") +
                    (key == '.' ? std::string("Dot")
                                : std::string(1, static_cast<char>(std::toupper(key)))) +
                    "\n";
    }
    return scenario +
           "click SignIn/Canvas_Sync/Keyboard/Enter\n"
           "wait-interactable SignIn/Canvas_Welcome/ContinueButton 30\n"
           "click SignIn/Canvas_Welcome/ContinueButton\n"
           "wait-scene Scene_Vistrium 10\n"
           "wait-count Avatar 2 20\n"
           "dump\n"
           "seconds 3\n"
           "quit\n";
}

int CountRoots(const nlohmann::json& dump, const std::string& name) {
    int count = 0;
    for (const auto& object : dump["objects"]) count += object["name"] == name;
    return count;
}

TEST(SharedRoomTest, TwoHeadsetsOfOneEnvironmentSeeEachOthersAvatars) {
    engine::realtime::testing::NatsServerProcess nats;
    ASSERT_TRUE(nats.Start());
    // The local platform writes this test's room server into the headsets' settings.
    test_support::PlatformSimOptions options;
    options.roomUrl = nats.Url();
    options.roomUser = nats.User();
    options.roomPassword = nats.Password();
    auto started = test_support::PlatformSim::Start(options);
    ASSERT_TRUE(started.simulator) << started.error;
    test_support::PlatformSim& simulator = *started.simulator;

    std::filesystem::path folder = std::filesystem::path(simulator.settingsPath()).parent_path();
    nlohmann::json settings = nlohmann::json::parse(std::ifstream(simulator.settingsPath()));
    settings["dataFolder"] = (folder / "second-data").string();
    std::string secondSettings = (folder / "second-settings.json").string();
    std::ofstream(secondSettings) << settings.dump();

    // These headsets keep their refresh tokens in memory, away from the session keyring that the
    // sign-in tests own.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    test_support::HeadsetProcess first(simulator.settingsPath(), folder, "first",
                                       SignInAndMeet("acme.test"));
    test_support::HeadsetProcess second(secondSettings, folder, "second",
                                        SignInAndMeet("acme.test"));

    // Approve each code as it shows: the first for ada, the next for ben.
    std::set<std::string> approved;
    auto approve = [&] {
        for (const auto& code : simulator.DeviceCodes()) {
            std::string userCode = code.value("userCode", "");
            if (code.value("state", "") != "pending" || approved.contains(userCode)) continue;
            if (simulator.ApproveCode(userCode, approved.empty() ? "ada" : "ben"))
                approved.insert(userCode);
        }
    };
    ASSERT_EQ(first.Wait(approve), 0) << first.Log();
    ASSERT_EQ(second.Wait(approve), 0) << second.Log();

    for (const test_support::HeadsetProcess* headset : {&first, &second}) {
        nlohmann::json dump = nlohmann::json::parse(headset->Output());
        EXPECT_EQ(dump["scene"]["name"], "Scene_Vistrium");
        EXPECT_EQ(CountRoots(dump, "Avatar"), 2);
        EXPECT_EQ(headset->Log().find(nats.Password()), std::string::npos);
    }
}

}  // namespace
