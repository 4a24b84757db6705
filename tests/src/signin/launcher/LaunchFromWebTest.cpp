/*
 * Follows a device-code sign-in whose approval may name an app to open, and checks which way it
 * then goes: into the launched app, or on to the welcome screen. The fixture runs the sign-in
 * scene against the shared simulator, with a probe program registered as the installed app. Each
 * test approves the code shown on screen, then steps frames until the outcome is visible in the
 * scene, the simulator's requests or the probe's report.
 */
#include "tests/harness/HeadsetHarness.h"
#include "tests/src/signin/flows/SignInWorld.h"

#include "src/signin/launcher/TQXRLaunchFromWeb.h"

#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using signin_test::SignInWorld;

// Game seconds per frame, so 20 frames make one second.
constexpr double FRAME = 0.05;

class LaunchFromWebTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is static and outlives a test; a listing noted by an earlier failed launch would
        // break the checks that none is set.
        TQXRLaunchFromWeb::launchListingId.reset();
        simulator.ClearRequests();
        simulator.ClearFaults();
        registry = engine::platform::Settings::Current()->LauncherRegistry();
        std::filesystem::create_directories(registry);
        report = registry / "launch-report.txt";
        std::filesystem::remove(report);
        std::ofstream(registry / "com.example.trainer.json")
            << nlohmann::json{{"program", {LAUNCH_PROBE_PATH, report.string()}}}.dump();
    }

    // Signs in by device code with an approval that names `package`.
    void SignInNaming(const std::string& package) {
        headset.sync->StartSync("acme.test");
        // The code has to be on screen first, because the approval below reads it from there.
        ASSERT_TRUE(
            headset.RunUntil([&] { return headset.Active("SignIn/Canvas_Sync/CodeText"); }, FRAME));
        ASSERT_TRUE(simulator.ApproveCode(headset.TextAt("SignIn/Canvas_Sync/CodeText"), "ada",
                                          {"77", "listing-9", package}));
    }

    int RequestsTo(const std::string& path) {
        int count = 0;
        // The comparison binds tighter than "+=", so each matching request adds 1.
        for (const auto& request : simulator.Requests()) count += request.value("path", "") == path;
        return count;
    }
    int HandoffStarts() { return RequestsTo("/orvel2-api/device/handoff/start"); }
    int ProfileRequests() { return RequestsTo("/orvel2-api/device/user/publicProfile"); }

    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
    SignInWorld headset{simulator.settingsPath()};
    // Built by a member initializer, after the headset it refers to and before SetUp runs.
    ORVELSyncDevice& sync = headset.Build();
    std::filesystem::path registry;
    std::filesystem::path report;
};

TEST_F(LaunchFromWebTest, ATokenNamingAnInstalledAppLaunchesItInsteadOfContinuing) {
    SignInNaming("com.example.trainer");
    // The probe renames its finished report into place, so its existence alone means it can be
    // read whole.
    ASSERT_TRUE(headset.RunUntil(
        [&] { return std::filesystem::exists(report) && HandoffStarts() == 1; }, FRAME));
    // The sign-in stopped (the profile is asked for only when a launch fails): no welcome
    // screen, no profile request, and nothing noted as failed.
    for (int frame = 0; frame < 20; ++frame) headset.Frame(FRAME);
    // The frames just run give a sign-in that wrongly continued one second of game time to show
    // itself.
    EXPECT_FALSE(headset.Active("SignIn/Canvas_Welcome"));
    EXPECT_EQ(ProfileRequests(), 0);
    EXPECT_FALSE(TQXRLaunchFromWeb::launchListingId.has_value());
    std::ifstream file(report);
    std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("domain=acme.test\n"), std::string::npos);
}

TEST_F(LaunchFromWebTest, AFailedLaunchFallsBackToTheWelcomeScreen) {
    SignInNaming("com.example.missing");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.ButtonAt("SignIn/Canvas_Welcome/ContinueButton").interactable; },
        FRAME));
    // The hand-off code is requested before the app is looked up, so even a missing app costs one
    // request.
    EXPECT_EQ(HandoffStarts(), 1);
    EXPECT_TRUE(headset.log.Contains("Launch intent not found for package: com.example.missing",
                                     engine::LogLevel::Error));
    EXPECT_TRUE(headset.log.Contains("Could not launch app, continuing with ORVEL3D",
                                     engine::LogLevel::Error));
    // The failed launch keeps the listing from the approval, the second of its three values.
    EXPECT_EQ(TQXRLaunchFromWeb::launchListingId, "listing-9");
}

TEST_F(LaunchFromWebTest, ATokenNamingNoAppSignsInAsUsual) {
    SignInNaming("");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.ButtonAt("SignIn/Canvas_Welcome/ContinueButton").interactable; },
        FRAME));
    // An empty package name skips the hand-off entirely, so no code is requested and no listing is
    // noted.
    EXPECT_EQ(HandoffStarts(), 0);
    EXPECT_FALSE(TQXRLaunchFromWeb::launchListingId.has_value());
}

}  // namespace
