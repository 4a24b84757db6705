/*
 * Checks how the launcher names, finds and starts apps, with a probe program registered as an
 * installed app and a shared simulator answering for the platform. The fixture writes manifests
 * into the registry folder and signs in by device code, so the hand-off requests carry a token the
 * simulator issued. A launched probe runs as its own process and tells what it received through a
 * report file, so a test polls for the report's end line before judging it. The connection's token
 * and domain are static state that the set-up writes anew for each test.
 */
#include "tests/harness/HeadsetHarness.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/StudioRequests.h"
#include "src/signin/launcher/AndroidLauncher.h"

#include "engine/net/Json.h"
#include "engine/platform/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

TEST(AndroidLauncherTest, ValidatesPackageNames) {
    for (const char* valid : {"com.example.app", "app", "a_1.b2", "A.b_C9"}) {
        EXPECT_TRUE(AndroidLauncher::ValidatePackageName(valid)) << valid;
    }
    // Each part between dots has to be non-empty and start with a letter, so "com..app" and
    // "com.1app" both fail. The slashes matter because the name becomes a file name in the
    // registry, and "com.app\n" catches a check that tolerates a trailing newline.
    for (const char* invalid : {"1app", "com..app", "com.app.", "com-app", ".app", "", "com.1app",
                                "com/app", "../app", "com.app\n", "com. app"}) {
        EXPECT_FALSE(AndroidLauncher::ValidatePackageName(invalid)) << invalid;
    }
}

class AndroidLauncherFlowTest : public ::testing::Test {
protected:
    // Faults are cleared before signing in, or one left by an earlier test could hit the sign-in
    // itself. The sign-in's own requests stay in the simulator's list, so a test that counts every
    // request clears it again.
    void SetUp() override {
        registry = std::filesystem::path(engine::platform::Settings::Current()->LauncherRegistry());
        std::filesystem::create_directories(registry);
        report = registry / "report.txt";
        // A report left by an earlier test would end the wait for the end line before the new app
        // has written anything.
        std::filesystem::remove(report);
        // The first entry is the program and the rest are its arguments. The probe takes the
        // report's path as its first argument and echoes only those after it, here "--visible".
        WriteManifest("com.example.probe", {LAUNCH_PROBE_PATH, report.string(), "--visible"});
        // This manifest is well formed but its program does not exist, which has to count as not
        // installed.
        WriteManifest("com.example.broken", {"/nonexistent/program"});
        std::ofstream(registry / "com.example.garbled.json") << "{not json";
        simulator.ClearRequests();
        simulator.ClearFaults();
        SignIn();
    }

    // The package name plus ".json" is the manifest's file name. The temporary stream closes at
    // the end of the statement, so the file is complete when this returns.
    void WriteManifest(const std::string& package, const std::vector<std::string>& program) {
        std::ofstream(registry / (package + ".json"))
            << nlohmann::json{{"program", program}}.dump();
    }

    // Gets a device code, approves it as a user would, then trades it for a token. The approval
    // comes first because the token is asked for just once. A failed assertion here leaves only
    // this function, but as it is called from SetUp, the test body is then skipped.
    void SignIn() {
        auto code =
            headset.Value(StudioRequests::DeviceAuthorize("acme.test", "sim-sandbox-client"))
                .value_or(engine::net::HttpResponse{});
        auto codeJson = engine::net::ParseJson(code.text).value();
        ASSERT_TRUE(simulator.ApproveCode(codeJson["user_code"], "ada"));
        auto token = headset
                         .Value(StudioRequests::DeviceToken("acme.test", "sim-sandbox-client",
                                                            codeJson["device_code"]))
                         .value_or(engine::net::HttpResponse{});
        Communications::Connection::AccessToken =
            StudioRequests::ReadTokens(token.text)->access_token;
        Communications::Connection::env = "acme.test";
    }

    // A hand-off that yields no value counts as a failed one.
    bool Handoff(const std::string& appId, const std::string& package) {
        return headset.Value(AndroidLauncher::AppHandoff(appId, package)).value_or(false);
    }

    std::string ReadReport() {
        std::ifstream file(report);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The simulator records the query apart from the path, so this exact comparison matches
    // whatever app id was sent.
    int HandoffStarts() {
        int count = 0;
        for (const auto& request : simulator.Requests()) {
            count += request.value("path", "") == "/orvel2-api/device/handoff/start";
        }
        return count;
    }

    // The simulator is shared between tests, hence the clearing in SetUp. It is declared before
    // the headset, whose initializer uses it.
    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
    std::filesystem::path registry;
    std::filesystem::path report;
};

TEST_F(AndroidLauncherFlowTest, InstalledAppsComeFromTheRegistry) {
    EXPECT_TRUE(AndroidLauncher::CheckAppInstalled("com.example.probe"));
    // In turn: no manifest, a program that does not exist, a manifest that is not JSON, a name
    // that climbs out of the folder, and a valid name without a manifest.
    for (const char* missing : {"com.example.none", "com.example.broken", "com.example.garbled",
                                "../com.example.probe", "report"}) {
        EXPECT_FALSE(AndroidLauncher::CheckAppInstalled(missing)) << missing;
    }
}

TEST_F(AndroidLauncherFlowTest, HandoffLaunchesTheAppWithTheCodeInItsEnvironmentOnly) {
    // A secret of the headset's own environment stays with the headset.
    ::setenv("ORVEL_NATS_PASSWORD", "room-secret", 1);
    simulator.ClearRequests();
    // The app id holds query characters on purpose. Escaped, "&" becomes %26 and "=" becomes %3D;
    // sent raw, it would add a second parameter named x.
    bool handedOff = Handoff("42&x=1", "com.example.probe");
    ::unsetenv("ORVEL_NATS_PASSWORD");
    // Asserted only after the variable is removed, so a failure here does not leave it set for
    // later tests.
    ASSERT_TRUE(handedOff);
    auto requests = simulator.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].value("query", ""), "appId=42%26x%3D1");
    EXPECT_EQ(requests[0]["headers"].value("Authorization", ""),
              "Bearer " + Communications::Connection::AccessToken);

    // Until the probe has renamed its report into place the file cannot be opened, the text stays
    // empty and the wait goes on.
    ASSERT_TRUE(headset.RunUntil([&] {
        std::ifstream file(report);
        std::stringstream text;
        text << file.rdbuf();
        return text.str().find("\nend\n") != std::string::npos;
    }));
    std::ifstream file(report);
    std::stringstream text;
    text << file.rdbuf();
    // The code reached the app through its environment only: not in its arguments.
    EXPECT_EQ(text.str().substr(0, text.str().find("codeLength=")),
              "argc=3\narg=--visible\npresent=1\ndomain=acme.test\n");
    // The probe reports 0 when there is no colon or nothing after it. The code's real length is
    // the simulator's choice, so only zero is ruled out.
    EXPECT_EQ(text.str().find("codeLength=0\n"), std::string::npos);
    // Finding PATH shows that the variables were listed at all, which gives the absence checked
    // next its meaning.
    EXPECT_NE(text.str().find("\nvariable=PATH\n"), std::string::npos);
    EXPECT_EQ(text.str().find("\nvariable=ORVEL_NATS_PASSWORD\n"), std::string::npos);
}

TEST_F(AndroidLauncherFlowTest, LaunchInstalledPassesTheCategoryActionTokenAndA64BitTime) {
    const std::int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    // The probe splits this at the colon: the domain is "acme.test" and "one-time" has 8
    // characters, hence codeLength=8 below.
    AndroidLauncher::LaunchInstalled("com.example.probe", "acme.test:one-time");
    ASSERT_TRUE(
        headset.RunUntil([&] { return ReadReport().find("\nend\n") != std::string::npos; }));
    const std::int64_t after = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    std::string text = ReadReport();
    EXPECT_NE(text.find("domain=acme.test\ncodeLength=8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nextra Category=android.intent.category.LAUNCHER\n"), std::string::npos);
    EXPECT_NE(text.find("\nextra Action=com.velkora.orvel3d.auth\n"), std::string::npos);
    auto stamp = text.find("\nextra Timestamp=");
    ASSERT_NE(stamp, std::string::npos) << text;
    // The number is read from just past the key, and stoll stops at the line's end.
    std::int64_t sent = std::stoll(text.substr(stamp + std::strlen("\nextra Timestamp=")));
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, after);
    // 2^32 milliseconds is about 49.7 days after the epoch, so a time cut to 32 bits could never
    // pass this.
    EXPECT_GT(sent, std::int64_t{1} << 32) << "milliseconds since 1970 need 64 bits";

    headset.Log().Clear();
    AndroidLauncher::LaunchInstalled("com.example.none", "acme.test:one-time");
    EXPECT_TRUE(headset.Log().Contains("No launch intent found for package: com.example.none",
                                       engine::LogLevel::Error));
}

// The headset's sockets (the room's, the platform's) and files stay with it: a launched app that
// lists its descriptors finds its standard streams only, even beside one opened without
// close-on-exec.
TEST_F(AndroidLauncherFlowTest, ALaunchedAppHoldsOnlyItsStandardStreams) {
    // Opened without O_CLOEXEC, so a plain exec would pass it on. A number of at least 3 makes
    // sure it is not itself a standard stream.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    const bool handedOff = Handoff("42", "com.example.probe");
    ASSERT_TRUE(handedOff);
    ASSERT_TRUE(
        headset.RunUntil([&] { return ReadReport().find("\nend\n") != std::string::npos; }));
    ::close(inheritable);
    const std::string text = ReadReport();
    std::string descriptors;
    // Gathers each "fd=N" line with its newline, in the report's order. Variable lines cannot
    // match, since the probe cuts them before their "=".
    for (std::size_t at = text.find("fd="); at != std::string::npos; at = text.find("fd=", at + 1))
        descriptors += text.substr(at, text.find('\n', at) - at + 1);
    EXPECT_EQ(descriptors, "fd=0\nfd=1\nfd=2\n");
}

TEST_F(AndroidLauncherFlowTest, FailuresAreFalseWithTheirLines) {
    struct Case {
        const char* name;
        std::string package;
        int failStatus;  // 0: the studio answers
        // The complete list of error lines expected, in order; an invalid name is refused without
        // one.
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"not installed",
         "com.example.none",
         0,
         {"Launch intent not found for package: com.example.none"}},
        {"program missing",
         "com.example.broken",
         0,
         {"Launch intent not found for package: com.example.broken"}},
        {"invalid name", "1bad", 0, {}},
        {"studio refuses",
         "com.example.probe",
         403,
         {": HTTP Error: HTTP/1.1 403 Forbidden", ": HTTP Error: {\"error_code\":\"4014\"}"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        simulator.ClearRequests();
        if (test.failStatus) {
            // The fault is queued for this path only, and its body returns as the second of the
            // two expected error lines.
            simulator.FailNext("/orvel2-api/device/handoff/start", test.failStatus,
                               R"({"error_code":"4014"})");
        }
        headset.Log().Clear();
        EXPECT_FALSE(Handoff("7", test.package));
        EXPECT_EQ(HandoffStarts(), 1);  // the code is asked for before the name is checked
        std::vector<std::string> errors;
        for (const auto& entry : headset.Log().Entries()) {
            if (entry.level == engine::LogLevel::Error) errors.push_back(entry.message);
        }
        // Comparing whole lists makes an extra or repeated error line fail as well.
        EXPECT_EQ(errors, test.errors);
    }
    // Without a domain the request has no address, so the hand-off fails even for an installed
    // app. This comes last because the cases above need the domain; the next SetUp sets it again.
    Communications::Connection::env = "";
    headset.Log().Clear();
    EXPECT_FALSE(Handoff("7", "com.example.probe"));
    EXPECT_TRUE(headset.Log().Contains(": Error: Invalid address", engine::LogLevel::Error));
}

}  // namespace
