// The whole sign-in through the headless app: a headset process driven by a scenario against
// the local platform, and the same headset started again on the same data folder and keyring.

#include "tests/support/HeadsetProcess.h"
#include "tests/support/PlatformSim.h"

#include "engine/net/HttpClient.h"
#include "engine/net/Json.h"
#include "engine/platform/CredentialStore.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/SecretServiceCredentialStore.h"
#include "engine/platform/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

using test_support::ReadFile;

// One orvel3d process on a scenario against the simulator, with the session keyring that these
// tests hold the lock of; output and log beside its settings.
class HeadsetProcess : public test_support::HeadsetProcess {
public:
    // The folder handed on is the one that holds the simulator's settings file, so two processes
    // made on one simulator work on the same folder. An empty handoffCode gives an empty map, not
    // an entry with an empty value, so a headset without a code is started with no such extra.
    HeadsetProcess(const test_support::PlatformSim& simulator, const std::string& name,
                   const std::string& scenario, const std::string& handoffCode = {})
        : test_support::HeadsetProcess(
              simulator.settingsPath(),
              std::filesystem::path(simulator.settingsPath()).parent_path().string(), name,
              scenario,
              handoffCode.empty()
                  ? std::map<std::string, std::string>{}
                  : std::map<std::string, std::string>{{"handoffCode", handoffCode}},
              Mode::Headless, Keyring::Session) {}
};

// Shift is clicked before A and again before T because one press covers one letter only, which is
// how the field comes to read Acme.Test. The mixed case matters later: Enter lower-cases the
// domain, and the first test checks that acme.test is what gets stored.
const char* TYPE_ACME_TEST =
    "wait-object SignIn/Canvas_Sync/Keyboard/Keys/A 10\n"
    "click SignIn/Canvas_Sync/Keyboard/Shift\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/A\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/C\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/M\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/E\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/Dot\n"
    "click SignIn/Canvas_Sync/Keyboard/Shift\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/T\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/E\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/S\n"
    "click SignIn/Canvas_Sync/Keyboard/Keys/T\n"
    "expect-text SignIn/Canvas_Sync/URLInputField Acme.Test\n"
    "click SignIn/Canvas_Sync/Keyboard/Enter\n";

// The leading C empties the field, so a second PIN does not have to fit behind the four digits of
// the first. For "1234" this makes five clicks. Each character becomes the last part of an object
// path, so the pin may hold only characters that name a key of the pad.
std::string PinClicks(const std::string& pin) {
    std::string clicks = "click SignIn/Canvas_PIN/Numpad/C\n";
    for (char digit : pin)
        clicks += "click SignIn/Canvas_PIN/Numpad/" + std::string(1, digit) + "\n";
    return clicks;
}

// What a test looks at from outside the headset: the folder where preferences.json lies, and the
// client secret that must not turn up in a log.
struct Stores {
    std::filesystem::path dataFolder;
    std::string clientSecret;
};

// Reads the same settings file that the headset processes are given, so both sides agree on the
// data folder. The folder is created here because a test may write preferences before a headset
// has run.
Stores StoresOf(const test_support::PlatformSim& simulator) {
    auto settings = engine::platform::Settings::LoadFile(simulator.settingsPath());
    EXPECT_TRUE(settings);
    Stores stores;
    stores.dataFolder = settings.Value().DataFolder();
    std::filesystem::create_directories(stores.dataFolder);
    auto asset = settings.Value().LoadAsset("ORVEL Configuration");
    // A configuration that cannot be loaded leaves the secret empty, and ExpectNoSecretsIn passes
    // over strings that short.
    if (asset) stores.clientSecret = asset->value("sandboxClientSecret", "");
    return stores;
}

// Every secret the platform saw or handed out in this run: bearer tokens, device codes,
// refresh tokens and PINs of the requests, and the client secret.
std::vector<std::string> SecretsSeen(test_support::PlatformSim& simulator, const Stores& stores) {
    std::vector<std::string> secrets{stores.clientSecret};
    for (const auto& request : simulator.Requests()) {
        auto headers = request.value("headers", nlohmann::json::object());
        for (const auto& [name, value] : headers.items()) {
            std::string text = value.is_string() ? value.get<std::string>() : "";
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. "Bearer " has 7 characters, and cutting them off leaves the bare token,
            // which is then found in a log with or without the scheme in front.
            if (text.rfind("Bearer ", 0) == 0) secrets.push_back(text.substr(7));
        }
        auto body = engine::net::ParseJson(request.value("body", ""));
        // A body that is not a JSON object has no named fields to read. The request's bearer token
        // has been taken by this point, so skipping the rest loses nothing.
        if (!body || !body->is_object()) continue;
        for (const char* key :
             {"device_code", "refresh_token", "user_pin", "code", "client_secret"}) {
            std::string value = engine::net::TextOf(*body, key);
            if (!value.empty()) secrets.push_back(value);
        }
    }
    return secrets;
}

void ExpectNoSecretsIn(const std::string& log, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // An empty string is found at position 0 of any text, and one of two or three characters
        // could turn up in a log by chance, so both would fail the test for no reason. A
        // four-digit PIN is just long enough to be searched for.
        if (secret.size() < 4) continue;
        // The failure shows a position and a length, so the test's own output does not print the
        // secret.
        EXPECT_EQ(log.find(secret), std::string::npos)
            << "a secret of " << secret.size() << " characters is in the log";
    }
}

// The secret service of the test session, or a skip when none runs (a failure under
// scripts/with-keyring, where it must).
bool KeyringReachable() {
    auto connected = engine::platform::SecretServiceCredentialStore::Connect();
    if (connected) return true;
    const char* required = std::getenv("ORVEL_WITH_KEYRING");
    if (required && std::string(required) == "1") {
        // ADD_FAILURE does not leave the function, so false is still returned and the caller skips
        // the rest of its body. The failure already recorded makes the test count as failed, not
        // as skipped.
        ADD_FAILURE() << "the secret service is not reachable: " << connected.ErrorText();
    }
    return false;
}

// The two processes share nothing but what the first leaves behind: the refresh token in the
// keyring, and the domain, user name and expiry in preferences.json. The second can open on the
// PIN screen only because of these. Both logs are searched for secrets at the end.
TEST(SignInHeadlessTest, DeviceCodeSignInThenARestartSignsInByPin) {
    if (!KeyringReachable()) GTEST_SKIP() << "no secret service in this session";
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    auto& simulator = *started.simulator;
    Stores stores = StoresOf(simulator);
    auto keyring = engine::platform::CredentialStore::Create();
    // With another backend the checks below would look into a different store than the session
    // keyring the headset uses.
    ASSERT_EQ(keyring->Backend(), engine::platform::CredentialBackend::SecretService);
    // A token left by an earlier run would still be in the session keyring, and the later lookup
    // would then prove nothing about this sign-in.
    ASSERT_TRUE(keyring->Remove("refreshToken"));
    std::string dumpPath =
        std::filesystem::path(simulator.settingsPath()).parent_path() / "welcome.json";

    // The first poll waits until the code is approved, so the run needs no 5 s retry.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/orvel2-api/device/token", 1));
    // Once 10:00 shows, a code is on screen, and the scenario then hangs on the Continue button
    // until the callback given to Wait below has approved that code. The dump comes before the
    // click because the click leaves the scene with the welcome screen.
    HeadsetProcess first(simulator, "first",
                         std::string(TYPE_ACME_TEST) +
                             "wait-text 10:00 10\n"
                             "wait-interactable SignIn/Canvas_Welcome/ContinueButton 20\n"
                             "expect-text SignIn/Canvas_Welcome/ProfileName \"Ada Lindqvist\"\n"
                             "dump " +
                             dumpPath +
                             "\n"
                             "click SignIn/Canvas_Welcome/ContinueButton\n"
                             "wait-scene 2 5\n"
                             "quit\n");
    bool approved = false;
    // The callback plays the user at the platform while the headset runs. It is called again and
    // again, so it has to cope with no code yet, a code waiting for approval, and a code it has
    // already approved.
    int exitCode = first.Wait([&] {
        // The first poll may reach its stall only after the approval.
        if (approved) {
            if (simulator.StalledCount() > 0) simulator.ReleaseStalls();
            return;
        }
        for (const auto& code : simulator.DeviceCodes()) {
            if (code.value("state", "") != "pending") continue;
            // Approval comes before the release, so the held poll is answered for an approved
            // code. The other way round it could be answered as still pending, and the run would
            // then need the retry.
            approved = simulator.ApproveCode(code.value("userCode", ""), "ada");
            simulator.ReleaseStalls();
        }
    });
    ASSERT_EQ(exitCode, 0) << first.Log();

    // The welcome screen showed the served picture (16 x 16), not the default one.
    auto dump = engine::net::ParseJson(ReadFile(dumpPath));
    ASSERT_TRUE(dump);
    // A named std::function lets the lambda call itself. It searches depth first and returns the
    // first match as a pointer into the parsed dump, so the dump has to stay alive and unchanged
    // while the pointer is used.
    std::function<const nlohmann::json*(const nlohmann::json&)> find =
        [&](const nlohmann::json& objects) -> const nlohmann::json* {
        for (const auto& object : objects) {
            if (object.value("name", "") == "ProfilePicture") return &object;
            if (!object.contains("children")) continue;
            if (auto* found = find(object["children"])) return found;
        }
        // A null result means this branch has no match, and the caller goes on with the next
        // sibling.
        return nullptr;
    };
    const nlohmann::json* picture = find((*dump)["objects"]);
    ASSERT_TRUE(picture);
    // Stays false when the picture has no RawImage at all, so a missing component fails just as a
    // picture of another width does.
    bool served = false;
    for (const auto& component : (*picture)["components"]) {
        if (component.value("type", "") == "RawImage")
            served = component["texture"].value("width", 0) == 16;
    }
    EXPECT_TRUE(served) << picture->dump();

    // The stores.
    EXPECT_TRUE(keyring->Lookup("refreshToken"));
    {
        // The block ends the life of this object before the second process opens the same file.
        engine::platform::Preferences preferences(stores.dataFolder / "preferences.json");
        // Typed as Acme.Test, stored in lower case.
        EXPECT_EQ(preferences.GetString("lastUrlUsed"), "acme.test");
        EXPECT_EQ(preferences.GetString("loggedInUserName"), "Ada Lindqvist");
        EXPECT_NE(preferences.GetString("refreshTokenExpires"), "");
        // The quotes are part of the search: the entry for devices.acme.test has a dot, not a
        // quote, before acme.test, so it alone would not match.
        EXPECT_NE(preferences.GetString("urlCache").find("\"acme.test\""), std::string::npos);
        EXPECT_FALSE(preferences.HasKey("refreshToken")) << "the token lives in the keyring only";
    }

    // The same headset again: the PIN screen, a wrong PIN, the right one.
    HeadsetProcess second(simulator, "second",
                          "wait-object SignIn/Canvas_PIN/Numpad/1 10\n"
                          "frames 2\n"
                          "expect-text SignIn/Canvas_PIN/DevicesAddress devices.acme.test\n"
                          "expect-text SignIn/Canvas_PIN/UserName \"Ada Lindqvist\"\n" +
                              PinClicks("0000") +
                              "click SignIn/Canvas_PIN/ConfirmButton\n"
                              "wait-object SignIn/Canvas_PIN/IncorrectPin 10\n"
                              "expect-text SignIn/Canvas_PIN/PINInputField ****\n" +
                              PinClicks("1234") +
                              "click SignIn/Canvas_PIN/ConfirmButton\n"
                              "wait-interactable SignIn/Canvas_Welcome/ContinueButton 20\n"
                              "expect-text SignIn/Canvas_Welcome/ProfileName \"Ada Lindqvist\"\n"
                              "quit\n");
    // No callback is given to Wait here, so no device code is approved during the second run.
    // Reaching the welcome screen therefore rests on the stored token and the PIN.
    ASSERT_EQ(second.Wait(), 0) << second.Log();

    // Gathered after both runs have ended, so the requests of both are covered.
    auto secrets = SecretsSeen(simulator, stores);
    // The token now in the keyring may never have been sent back in a request, so it is added by
    // hand.
    secrets.push_back(keyring->Lookup("refreshToken").value_or(""));
    ExpectNoSecretsIn(first.Log(), secrets);
    ExpectNoSecretsIn(second.Log(), secrets);
    // Looks for the typed PIN itself, so the check holds even if no request carried it under one
    // of the names that SecretsSeen reads.
    EXPECT_EQ(second.Log().find("1234"), std::string::npos);
}

// A device code signed in for `handle` in this test process; the access token.
std::string AccessTokenFor(test_support::PlatformSim& simulator, const std::string& handle) {
    auto settings = engine::platform::Settings::LoadFile(simulator.settingsPath());
    // Built from the simulator's settings file, the same one the headset is started with.
    engine::net::HttpClient client(settings.Value().Http());
    std::string clientId =
        settings.Value().LoadAsset("ORVEL Configuration")->value("sandboxClientID", "");
    std::string base = "https://studio.acme.test";
    // Waits up to 10 seconds for one request. Text that cannot be parsed becomes an empty object,
    // so the value() calls below fall back to their defaults instead of throwing on a null.
    auto send = [&](engine::net::HttpRequest request) {
        auto operation = client.Send(std::move(request));
        EXPECT_TRUE(operation.Wait(10s));
        return engine::net::ParseJson(operation.Response().text).value_or(nlohmann::json::object());
    };
    auto code = send(engine::net::HttpRequest::Post(base + "/orvel2-api/device/authorize",
                                                    nlohmann::json{{"client_id", clientId}}.dump(),
                                                    "application/json"));
    // Approving before the token is asked for lets one request do, with no polling. The approval
    // goes by user_code, the token request by device_code, and both come from the same answer.
    EXPECT_TRUE(simulator.ApproveCode(code.value("user_code", ""), handle));
    auto token = send(engine::net::HttpRequest::Post(
        base + "/orvel2-api/device/token",
        nlohmann::json{{"client_id", clientId},
                       {"grant_type", "urn:ietf:params:grant-type:device_code"},
                       {"device_code", code.value("device_code", "")}}
            .dump(),
        "application/json"));
    return token.value("access_token", "");
}

// Signs in first, because the handoff request carries the access token of the user it is made for.
// The domain is put in front of the platform's code, so "abc" becomes "acme.test:abc", the form in
// which the headset takes it.
std::string HandoffCodeFor(test_support::PlatformSim& simulator, const std::string& handle) {
    std::string accessToken = AccessTokenFor(simulator, handle);
    auto settings = engine::platform::Settings::LoadFile(simulator.settingsPath());
    engine::net::HttpClient client(settings.Value().Http());
    auto request = engine::net::HttpRequest::Get(
        "https://studio.acme.test/orvel2-api/device/handoff/start?appId=orvel3d");
    request.headers.push_back({"Authorization", "Bearer " + accessToken});
    auto operation = client.Send(std::move(request));
    EXPECT_TRUE(operation.Wait(10s));
    auto answer =
        engine::net::ParseJson(operation.Response().text).value_or(nlohmann::json::object());
    return "acme.test:" + answer.value("code", "");
}

TEST(SignInHeadlessTest, AHandoffCodeSignsInWithoutAScreenBetween) {
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    auto& simulator = *started.simulator;
    Stores stores = StoresOf(simulator);
    // The code is fetched before the headset starts, with requests to the same simulator, so the
    // bearer token used for it is among the secrets searched for below.
    std::string handoff = HandoffCodeFor(simulator, "cara");
    HeadsetProcess headset(simulator, "handoff",
                           "wait-interactable SignIn/Canvas_Welcome/ContinueButton 20\n"
                           "expect-text SignIn/Canvas_Welcome/ProfileName \"Cara Moreau\"\n"
                           "expect-active SignIn/Canvas_PIN no\n"
                           "expect-active SignIn/Canvas_Sync no\n"
                           "quit\n",
                           handoff);
    ASSERT_EQ(headset.Wait(), 0) << headset.Log();
    // This text is logged when the headset falls back to another way in, so its absence shows that
    // the code itself signed the user in.
    EXPECT_EQ(headset.Log().find("Continuing with standard authentication"), std::string::npos);
    engine::platform::Preferences preferences(stores.dataFolder / "preferences.json");
    EXPECT_EQ(preferences.GetString("lastUrlUsed"), "acme.test");
    EXPECT_FALSE(preferences.HasKey("refreshTokenExpires")) << "a handoff sets no expiry";
    auto secrets = SecretsSeen(simulator, stores);
    // Only the part after the colon is secret; the domain in front of it may well appear in a log.
    secrets.push_back(handoff.substr(handoff.find(':') + 1));
    ExpectNoSecretsIn(headset.Log(), secrets);
}

// The cases share one simulator and one data folder, so each sets or deletes the expiry itself.
// Without the deletion, "no expiry" would run on the date that the case before it stored.
TEST(SignInHeadlessTest, AFailedHandoffFallsToThePinOrTheDomainScreenByTheStoredExpiry) {
    struct Case {
        const char* name;
        const char* expiry;
        bool pinScreen;
        const char* scenario;
    };
    // The headset runs on the real clock, so the dates lie decades away from today: 2099 counts as
    // ahead and 2000 as passed.
    const std::vector<Case> cases = {
        {"expiry ahead", "2099-01-01T00:00:00+00:00", true,
         "wait-object SignIn/Canvas_PIN/Numpad/1 10\nexpect-active SignIn/Canvas_Sync no\nquit\n"},
        // The domain screen shows from the start, so these wait for the exchange's failure to be
        // handled.
        {"expiry passed", "2000-01-01T00:00:00+00:00", false,
         "wait-log \"Continuing with standard authentication\" 15\n"
         "expect-active SignIn/Canvas_Sync yes\nexpect-active SignIn/Canvas_PIN no\nquit\n"},
        {"no expiry", nullptr, false,
         "wait-log \"Continuing with standard authentication\" 15\n"
         "expect-active SignIn/Canvas_Sync yes\nexpect-active SignIn/Canvas_PIN no\nquit\n"},
    };
    auto started = test_support::PlatformSim::Start();
    ASSERT_TRUE(started.simulator) << started.error;
    auto& simulator = *started.simulator;
    Stores stores = StoresOf(simulator);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        {
            // Goes out of scope before the headset starts and opens the same file.
            engine::platform::Preferences preferences(stores.dataFolder / "preferences.json");
            ASSERT_TRUE(preferences.SetString("lastUrlUsed", "acme.test"));
            if (item.expiry)
                ASSERT_TRUE(preferences.SetString("refreshTokenExpires", item.expiry));
            else
                ASSERT_TRUE(preferences.DeleteKey("refreshTokenExpires"));
        }
        // The code has the right form and a proper host name, so it gets past reading and is sent.
        // The path looked for in the log below proves that the exchange was tried and not dropped
        // beforehand.
        HeadsetProcess headset(simulator, "failed-handoff", item.scenario,
                               "acme.test:not-a-real-code");
        ASSERT_EQ(headset.Wait(), 0) << headset.Log();
        EXPECT_NE(headset.Log().find("/orvel2-api/device/handoff/complete"), std::string::npos)
            << headset.Log();
        EXPECT_EQ(headset.Log().find("not-a-real-code"), std::string::npos) << headset.Log();
        bool expired = headset.Log().find(
                           "Refresh token is expired. Continuing with standard "
                           "authentication.") != std::string::npos;
        // A missing expiry is logged as expired too, so the line is expected in both cases that
        // end on the domain screen.
        EXPECT_EQ(expired, !item.pinScreen);
    }
}

}  // namespace
