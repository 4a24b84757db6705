// The road a new user takes by the README: sign in by device code with the code approved on the
// devices page in a real browser, Continue, open the hub from the Vistrium menu, see the first
// page of cards, open a model listing's details and launch the model in Vistrium. Everything is
// real and on loopback: the local platform over https, a nats-server, headless Chromium.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/DeviceCodeApprover.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

// What a person does on the headset; the code it shows is read off the screen with `texts`. The
// first page holds 24 listings, two of them documents, which get no card.
constexpr const char* ROAD = R"(wait-object SignIn/Canvas_Sync/URLInputField 20
type SignIn/Canvas_Sync/URLInputField acme.test
click SignIn/Canvas_Sync/Keyboard/Enter
wait-object SignIn/Canvas_Sync/CodeText 20
texts SignIn/Canvas_Sync/CodeText
wait-interactable SignIn/Canvas_Welcome/ContinueButton 90
click SignIn/Canvas_Welcome/ContinueButton
wait-scene Scene_Vistrium 20
expect-active UI_ORVEL_Hub no
click VistriumMenu/Canvas_VistriumMenu/HubButton
wait-object HubScroll/Viewport/Content/Card_1 30
wait-gone Browser/LoadingOverlay 30
expect-active Content/Card_22 yes
wait-gone Content/Card_23 1
expect-text Card_1/CardTitle "Forklift Safety 01"
expect-text Card_2/CardTitle "Generator Inspection 02"
click Card_2
wait-text "Launch in Vistrium" 30
wait-interactable DetailsLaunchVistrium/LaunchVistriumButton 30
click DetailsLaunchVistrium/LaunchVistriumButton
wait-object "Generator Inspection 02 v1.0" 60
expect-active UI_ORVEL_Hub no
echo "model in Vistrium"
quit
)";

TEST(NewUserRoadTest, SignsInThroughTheDevicesPageInABrowserAndOpensAModelFromTheHub) {
    if (test_support::HeadlessChromium::Executable().empty()) {
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    }
    engine::realtime::testing::NatsServerProcess nats({"acme.test", "other.test"});
    ASSERT_TRUE(nats.Start());
    auto started = test_support::PlatformSim::StartForRoom(nats.CredentialsFile().string());
    ASSERT_TRUE(started.simulator) << started.error;
    test_support::PlatformSim& simulator = *started.simulator;

    std::vector<std::string> hosts;
    for (const std::string& domain : simulator.environments()) hosts.push_back("*." + domain);
    auto browserStart = test_support::HeadlessChromium::Start(
        {hosts, simulator.serverCertificateFile(), std::chrono::milliseconds(30000)});
    ASSERT_TRUE(browserStart.browser) << browserStart.error;
    test_support::HeadlessChromium& browser = *browserStart.browser;

    // The headset keeps its refresh token in memory, away from the session keyring that the
    // sign-in tests own.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string folder = std::filesystem::path(simulator.settingsPath()).parent_path();
    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "road", ROAD);

    const std::regex shownCode(R"re(SignIn/Canvas_Sync/CodeText: "([A-Z0-9-]+)")re");
    std::string devicesPage = "https://" + simulator.ServiceHost("devices", "acme.test") + ":" +
                              std::to_string(simulator.port()) + "/";
    std::string confirmation;
    bool approved = false;
    int exitCode = headset.Wait(
        [&] {
            std::smatch code;
            std::string output = headset.Output();
            if (approved || !std::regex_search(output, code, shownCode)) return;
            approved = true;
            ASSERT_TRUE(browser.Open(devicesPage)) << browser.LastError();
            ASSERT_TRUE(browser.TypeInto("input[name=user_code]", code[1].str()))
                << browser.LastError();
            ASSERT_TRUE(
                browser.Evaluate("document.querySelector('select[name=user]').value = "
                                 "'ada'; document.querySelector('form button').click(); "
                                 "true"))
                << browser.LastError();
            confirmation = browser.WaitForText(
                "location.pathname === '/approve' && document.getElementById('result') ? "
                "document.getElementById('result').textContent : ''");
        },
        std::chrono::seconds(240));
    EXPECT_EQ(confirmation, "Your device is connected. You can return to the headset.")
        << browser.LastError();
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();
    EXPECT_NE(headset.Output().find("model in Vistrium"), std::string::npos);
    auto codes = simulator.DeviceCodes();
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].value("state", ""), "used");
}

// The README's first session as a person pastes it into a scenario file: the first block of
// commands under its "A first session" heading, as written.
std::string ReadmeFirstSession() {
    const char* source = std::getenv("ORVEL_SOURCE_DIR");
    std::string readme = test_support::ReadFile(std::string(source ? source : ".") + "/README.md");
    std::size_t section = readme.find("## A first session");
    std::size_t open = readme.find("```\n", section == std::string::npos ? readme.size() : section);
    std::size_t close = open == std::string::npos ? open : readme.find("```\n", open + 4);
    if (close == std::string::npos) return "";
    return readme.substr(open + 4, close - open - 4);
}

TEST(NewUserRoadTest, TheReadmesFirstSessionRunsAsAScenarioFileToTheModelInVistrium) {
    const std::string session = ReadmeFirstSession();
    ASSERT_NE(session.find("click LaunchVistriumButton"), std::string::npos)
        << "the README's first session:\n"
        << session;
    engine::realtime::testing::NatsServerProcess nats({"acme.test", "other.test"});
    ASSERT_TRUE(nats.Start());
    auto started = test_support::PlatformSim::StartForRoom(nats.CredentialsFile().string());
    ASSERT_TRUE(started.simulator) << started.error;
    test_support::PlatformSim& simulator = *started.simulator;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string folder = std::filesystem::path(simulator.settingsPath()).parent_path();

    // A person approves the code on the devices page while the session waits for Continue.
    test_support::HeadsetProcess headset(simulator.settingsPath(), folder, "readme", session);
    int exitCode = headset.Wait(test_support::DeviceCodeApprover::EveryCodeFor(simulator, "ada"),
                                std::chrono::seconds(240));
    ASSERT_EQ(exitCode, 0) << headset.Output() << headset.Log();
    EXPECT_NE(headset.Output().find("SignIn/Canvas_Sync/CodeText: \""), std::string::npos)
        << "texts shows the code: " << headset.Output();
}

}  // namespace
