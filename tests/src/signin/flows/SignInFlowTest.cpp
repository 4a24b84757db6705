/*
 * Drives the sign-in scene of a headless world against a simulated platform and checks what a user
 * or maintainer would see: screens, outlines, log lines, stored preferences and the requests the
 * platform received. A test builds a SignInWorld from the simulator's settings, runs a first
 * frame, triggers an action and then steps frames with RunUntil until a condition holds. Game time
 * moves by the step given to each frame, while the simulator answers in real time, so the step
 * size decides how much game time an answer costs. The simulator is shared between tests, so
 * faults and recorded requests are cleared around them, and a fault has to be queued before the
 * request it should hit. The image loader tests reuse the same fixture with a user already signed
 * in.
 */
#include "tests/harness/HeadsetHarness.h"
#include "tests/src/signin/flows/SignInWorld.h"

#include "src/signin/authentication/ORVELImageLoader.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/StudioRequests.h"

#include "engine/av/Texture.h"
#include "engine/core/SceneObject.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace signin_test {
namespace {

// This path is a prefix of REFRESH_PATH. CountRequests compares whole paths, so a PIN refresh is
// not counted as a token poll.
constexpr const char* TOKEN_PATH = "/orvel2-api/device/token";
constexpr const char* REFRESH_PATH = "/orvel2-api/device/token/refresh";
constexpr double FRAME = 0.05;  // game seconds a frame while a test waits for the platform

// Both the object and its Outline are dereferenced unchecked, so call this only after Build.
engine::ui::Color OutlineOf(SignInWorld& headset) {
    return headset.Object("SignIn/Canvas_Sync/URLInputField")
        .GetComponent<engine::ui::Outline>()
        ->effectColor;
}

// Counts whole-path matches among the requests recorded since the last ClearRequests; each
// comparison adds 0 or 1. A path that ends in an id, such as an image key, has to be passed with
// that id.
int CountRequests(test_support::PlatformSim& simulator, const std::string& path) {
    int count = 0;
    for (const auto& request : simulator.Requests()) count += request.value("path", "") == path;
    return count;
}

class SignInFlowTest : public ::testing::Test {
protected:
    // The simulator outlives each test, so leftovers are cleared before the settings are checked.
    // A failed ASSERT here makes gtest skip the test body, so no test goes on to send requests
    // when host names could be looked up outside the local table.
    void SetUp() override {
        simulator.ClearFaults();
        simulator.ClearRequests();
        // The domains no platform serves ("nowhere.invalid") fail in the local platform's host
        // table, which is the headset's only resolver: the machine's is never asked.
        auto settings = engine::platform::Settings::LoadFile(simulator.settingsPath());
        ASSERT_TRUE(settings) << settings.ErrorText();
        ASSERT_TRUE(settings.Value().Http().loopbackHostsOnly);
    }
    // A test can end with faults still queued or requests still held; clearing them keeps them
    // from hitting the next user of the shared simulator.
    void TearDown() override { simulator.ClearFaults(); }

    // Asks for a code for `domain` and waits until it shows.
    void ShowCode(SignInWorld& headset, const std::string& domain) {
        // The wait asks only whether a code is showing, not whether it is a new one. A test that
        // asks twice has to compare the code text itself, as ASecondCodeRequestSupersedesTheFirst
        // does.
        headset.sync->StartSync(domain);
        ASSERT_TRUE(
            headset.RunUntil([&] { return headset.Active("SignIn/Canvas_Sync/CodeText"); }, FRAME));
    }

    // Signs `handle` in to acme.test by device code, up to the usable continue button.
    void SignIn(SignInWorld& headset, const std::string& handle = "ada") {
        // The code is read off the screen and approved on the platform, as a person with a second
        // device would do it. The headset learns of the approval at its next poll, up to 5 game
        // seconds later, which is about 100 frames of FRAME.
        ShowCode(headset, "acme.test");
        ASSERT_TRUE(simulator.ApproveCode(headset.TextAt("SignIn/Canvas_Sync/CodeText"), handle));
        ASSERT_TRUE(headset.RunUntil(
            [&] { return headset.ButtonAt("SignIn/Canvas_Welcome/ContinueButton").interactable; },
            FRAME));
    }

    test_support::PlatformSim& simulator = test_harness::SharedSimulator();
};

TEST_F(SignInFlowTest, AuthorizeOutcomesShowOnTheDomainScreen) {
    // The first flags set up the case: knownDomain seeds the stored cache and failWithHttpError
    // queues a 500. The rest are expectations, and some cover several objects: code stands for the
    // code, the timer and the instructions, tryAgain for the button and the connection error text.
    struct Case {
        const char* name;
        const char* domain;
        bool knownDomain;
        bool failWithHttpError;
        bool code, errorText, validText, tryAgain, arrowPrompt;
        engine::ui::Color outline;
    };
    // The outline follows what is known about the domain, not whether the request succeeded: the
    // 500 for a domain already in the cache still expects the valid colour, while the same 500 for
    // a new domain expects the invalid one.
    const auto valid = engine::ui::Color::FromBytes(23, 178, 106);
    const auto invalid = engine::ui::Color::FromBytes(240, 68, 56);
    const auto standard = engine::ui::Color::FromBytes(170, 174, 177);
    const std::vector<Case> cases = {
        {"code", "acme.test", false, false, true, false, true, false, false, valid},
        {"http error, new domain", "acme.test", false, true, false, true, false, false, false,
         invalid},
        {"http error, known domain", "acme.test", true, true, false, false, true, true, false,
         valid},
        {"host does not resolve", "nowhere.invalid", false, false, false, true, false, false, true,
         invalid},
        {"not a host name", "acme test", false, false, false, false, false, false, false, standard},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Each case starts without faults, so a 500 queued for one row cannot answer the authorize
        // of a later row.
        simulator.ClearFaults();
        if (item.failWithHttpError) simulator.FailNext("/orvel2-api/device/authorize", 500, "{}");
        SignInWorld headset(simulator.settingsPath());
        // The preference is written before Build, so the cache entry is already there when the
        // scene starts and the domain counts as known.
        if (item.knownDomain) {
            ASSERT_TRUE(headset.preferences->SetString(
                "urlCache", R"({"acme.test":"2025-01-01T10:00:00+01:00"})"));
        }
        headset.Build();
        headset.Frame();
        headset.sync->StartSync(item.domain);
        // Any of four signs ends the wait. The last is needed for "acme test", which shows no
        // code, no error text and no try-again button, so only its log line tells that the attempt
        // is over.
        bool settled = headset.RunUntil(
            [&] {
                return headset.Active("SignIn/Canvas_Sync/CodeText") ||
                       headset.Active("SignIn/Canvas_Sync/SyncErrorText") ||
                       headset.Active("SignIn/Canvas_Sync/TryAgainButton") ||
                       headset.log.Contains("API:");
            },
            FRAME);
        ASSERT_TRUE(settled);
        // Checked before any further frames run, because the countdown starts from 600 seconds and
        // would soon show less than 10:00.
        if (item.code) EXPECT_EQ(headset.TextAt("SignIn/Canvas_Sync/Timer/ExpiresIn"), "10:00");
        // The condition never holds, so this simply runs frames for 100 ms of real time. It gives
        // a late change the chance to appear before the checks that something is not shown.
        headset.RunUntil([] { return false; }, FRAME, std::chrono::milliseconds(100));
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/CodeText"), item.code);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/Timer"), item.code);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/InstructionText"), item.code);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/SyncErrorText"), item.errorText);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/SyncValidText"), item.validText);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/TryAgainButton"), item.tryAgain);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/ConnectionErrorText"), item.tryAgain);
        EXPECT_EQ(headset.Active("SignIn/Canvas_Sync/NoURLArrowPrompt"), item.arrowPrompt);
        EXPECT_EQ(OutlineOf(headset), item.outline);
        if (item.code) {
            // The domain typed was acme.test, but the entry is expected under the devices host
            // derived from it.
            EXPECT_TRUE(headset.sync->urlCache.Contains("devices.acme.test"));
            EXPECT_TRUE(headset.preferences->HasKey("urlCache"));
        }
    }
}

// A platform that takes the request and never answers: the authorize ends at the stall limit as
// a connection error. Like every connection error but an unresolvable host, it is only logged;
// the domain screen stays as the request left it, ready for another try.
TEST_F(SignInFlowTest, AStalledAuthorizeEndsAsAConnectionErrorAtTheStallLimit) {
    // A limit of one second lets the test reach the stall without waiting for the normal limit.
    // The world below must be built from these settings, not from simulator.settingsPath().
    std::string settings =
        simulator.SettingsWith("stall-limit", {{"http", {{"stallTimeoutSeconds", 1}}}});
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(simulator.StallNextUntilReleased("/orvel2-api/device/authorize"));
    // The count belongs to the shared simulator and may include earlier tests, so only the
    // difference matters: if it is 2 now, the test later waits for 3.
    int abandoned = simulator.AbandonedCount();
    SignInWorld headset(settings);
    headset.Build();
    headset.Frame();
    headset.sync->StartSync("acme.test");
    // The request goes to the studio host derived from the typed domain, so the log line names
    // studio.acme.test.
    const std::string line =
        "API:https://studio.acme.test/orvel2-api/device/authorize: Error: Request timeout";
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.log.Contains(line, engine::LogLevel::Error); }, FRAME))
        << headset.log.Text();
    headset.RunUntil([] { return false; }, FRAME, std::chrono::milliseconds(100));
    for (const char* hidden : {"CodeText", "Timer", "SyncErrorText", "SyncValidText",
                               "TryAgainButton", "ConnectionErrorText", "NoURLArrowPrompt"}) {
        EXPECT_FALSE(headset.Active(std::string("SignIn/Canvas_Sync/") + hidden)) << hidden;
    }
    // The headset gave up and closed its connection; the platform was still holding the request.
    EXPECT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    // A request the headset abandoned is still in the platform's list, so a repeated attempt would
    // raise this to 2.
    EXPECT_EQ(CountRequests(simulator, "/orvel2-api/device/authorize"), 1) << "no retry";
}

// Covers the whole successful path: a pending first poll, the approval between two polls, the
// second poll that brings the tokens, and then the welcome screen together with the state kept for
// later starts.
TEST_F(SignInFlowTest, PollsEveryFiveSecondsUntilApprovedThenWelcomes) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    ShowCode(headset, "acme.test");
    // Steps of 1 ms let the real answer arrive while game time hardly moves. With FRAME, 100
    // frames of waiting would already use up the 5 s to the next poll.
    ASSERT_TRUE(headset.RunUntil([&] { return CountRequests(simulator, TOKEN_PATH) == 1; }, 0.001));
    // A pending code: the next poll comes 5 s later, not before.
    // One second of game time in fixed frames: a window of real time ran as many frames as the
    // machine allowed, sometimes more than the five seconds to the next poll.
    for (int frame = 0; frame < 5; ++frame) headset.Frame(0.2);
    // Taken about 1 s after the first poll. With the next poll due at 5 s, about 4 s remain, which
    // is the lower bound checked after the welcome screen appears.
    double before = headset.world->Time().time;
    ASSERT_TRUE(simulator.ApproveCode(headset.TextAt("SignIn/Canvas_Sync/CodeText"), "ben"));
    ASSERT_TRUE(headset.RunUntil([&] { return headset.Active("SignIn/Canvas_Welcome"); }, FRAME));
    EXPECT_GE(headset.world->Time().time - before, 4.0);
    // One poll that found the code pending and one that found it approved; more would mean that
    // the chain polled too often or went on after the tokens came.
    EXPECT_EQ(CountRequests(simulator, TOKEN_PATH), 2);
    EXPECT_EQ(headset.TextAt("SignIn/Canvas_Welcome/ProfileName"), "Ben Okafor");
    EXPECT_EQ(Communications::Connection::envType, "commercial");
    EXPECT_EQ(Communications::Connection::env, "acme.test");
    EXPECT_TRUE(headset.credentials.Lookup("refreshToken"));
    EXPECT_EQ(headset.preferences->GetString("lastUrlUsed"), "acme.test");
    // No picture id: the default picture, and continue at once.
    EXPECT_EQ(headset.Object("SignIn/Canvas_Welcome/ProfilePicture")
                  .GetComponent<engine::ui::RawImage>()
                  ->texture,
              headset.sync->defaultProfilePic);
    EXPECT_TRUE(headset.ButtonAt("SignIn/Canvas_Welcome/ContinueButton").interactable);
}

// Each row gives one answer to the first poll and then checks either that a second poll follows
// after the wait or that the chain stops. The log and the access token are checked in both
// branches.
TEST_F(SignInFlowTest, EveryTokenPollOutcomeRetriesOrEndsTheChain) {
    struct Case {
        const char* name;
        int status;  // 0: the platform's own answer, a pending code
        const char* body;
        bool expired;       // the code has run out when the answer arrives
        double retryAfter;  // game seconds to the next poll; 0: the chain ends
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"pending", 400, R"({"error":"authorization_pending"})", false, 5.0, nullptr},
        {"slow down", 400, R"({"error":"slow_down"})", false, 5.0, nullptr},
        // Every HTTP error polls again while the code lives.
        {"denied", 403, R"({"error":"access_denied"})", false, 5.0, nullptr},
        {"expired", 400, R"({"error":"expired_token"})", true, 0.0, nullptr},
        {"pending while the code ran out", 0, nullptr, true, 0.0, nullptr},
        {"no refresh token", 200, R"({"access_token":"a-1","token_type":"Bearer"})", false, 0.0,
         "The token answer lacks \"access_token\" or \"refresh_token\""},
        {"not JSON", 200, "<html>busy</html>", false, 0.0, "The token answer is not a JSON object"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        simulator.ClearRequests();
        // Both faults are queued before the world exists, because the first poll leaves as soon as
        // the code shows and there would be no time to queue them afterwards.
        if (item.expired) ASSERT_TRUE(simulator.StallNextUntilReleased(TOKEN_PATH));
        if (item.status != 0) ASSERT_TRUE(simulator.FailNext(TOKEN_PATH, item.status, item.body));
        SignInWorld headset(simulator.settingsPath());
        headset.Build();
        headset.Frame();
        // AccessToken is static, so it may still hold a token from an earlier test. The check at
        // the end therefore compares with this value instead of expecting an empty one.
        std::string tokenBefore = Communications::Connection::AccessToken;
        ShowCode(headset, "acme.test");
        if (item.expired) {
            // The first poll goes out in the frame that shows the code, and its answer may be
            // read in that same frame: it is held at the platform until the code has run out.
            ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }, 0.001));
            // Makes the code run out at once instead of after ten minutes. The order matters: the
            // poll is already held at the platform, the remaining time is set to zero, the
            // countdown is stopped so that it cannot change the value, and only then is the answer
            // let through.
            headset.sync->expirationSeconds = 0;
            headset.StopCountdown();
            ASSERT_TRUE(simulator.ReleaseStalls());
        }
        // In the rows with a held poll the request has already arrived, so this passes at once; in
        // the others it waits for the first poll in steps too small to eat into the retry delay.
        ASSERT_TRUE(
            headset.RunUntil([&] { return CountRequests(simulator, TOKEN_PATH) == 1; }, 0.001));
        double first = headset.world->Time().time;
        if (item.retryAfter > 0) {
            ASSERT_TRUE(
                headset.RunUntil([&] { return CountRequests(simulator, TOKEN_PATH) == 2; }, FRAME));
            // The 0.1 s allows for the start time being read slightly after the poll was sent: for
            // a 5 s wait, 4.9 s is enough.
            EXPECT_GE(headset.world->Time().time - first, item.retryAfter - 0.1);
        } else {
            // The chain ends with the answer; past the 5 s a retry would take, none came.
            ASSERT_TRUE(headset.RunUntil([&] { return !headset.sync->IsPolling(); }, FRAME));
            ASSERT_TRUE(
                headset.RunUntil([&] { return headset.world->Time().time - first >= 6.0; }, 0.5));
            EXPECT_EQ(CountRequests(simulator, TOKEN_PATH), 1);
        }
        if (item.logLine) EXPECT_TRUE(headset.log.Contains(item.logLine, engine::LogLevel::Info));
        // A pending code is not worth a line; no answer and no token reaches the log.
        EXPECT_FALSE(headset.log.Contains("API:", engine::LogLevel::Error)) << headset.log.Text();
        EXPECT_FALSE(headset.log.Contains("a-1"));
        // Holds for the row without a refresh token too: its access token "a-1" must not be taken
        // over, since an incomplete answer is dropped as a whole.
        EXPECT_EQ(Communications::Connection::AccessToken, tokenBefore);
    }
}

TEST_F(SignInFlowTest, AConnectionErrorIsLoggedAndPolledAgainASecondLater) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    // No code was requested here, so the remaining time is set by hand; polling goes on only while
    // the code lives.
    headset.sync->expirationSeconds = 600;
    const std::string line =
        "API:https://studio.unresolved.test/orvel2-api/device/token: Error: Cannot resolve "
        "destination host";
    // Compares the whole message, so the separate JSON entry about the same failure is not counted
    // and each failed poll adds exactly one.
    auto errors = [&] {
        int count = 0;
        for (const auto& entry : headset.log.Entries()) count += entry.message == line;
        return count;
    };
    // Starts the poll chain directly. Going through StartSync would already end at the authorize
    // request, because this host does not resolve, and no poll would ever be sent.
    headset.sync->ORVELAuthTokenGrab("unresolved.test", "device-code", "sim-sandbox-client");
    ASSERT_TRUE(headset.RunUntil([&] { return errors() == 1; }, 0.001));
    double first = headset.world->Time().time;
    EXPECT_TRUE(headset.log.Contains(
        R"({"error":"Cannot resolve destination host","responseCode":0,"result":"ConnectionError","text":""})",
        engine::LogLevel::Error));
    ASSERT_TRUE(headset.RunUntil([&] { return errors() == 2; }, FRAME));
    double gap = headset.world->Time().time - first;
    // A little under the 1 s wait, since the first time is read when the error is seen in the log,
    // which can be slightly after the wait began.
    EXPECT_GE(gap, 0.9);
    EXPECT_LT(gap, 4.0);  // the 1 s wait of a connection error, not the 5 s of an HTTP error
    EXPECT_FALSE(headset.log.Contains("device-code"));
}

TEST_F(SignInFlowTest, ThePinAndHandoffRequestsLogTheirConnectionErrors) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    struct Case {
        const char* name;
        // Holds a function instead of a started routine, so each request is created inside its own
        // case, after the log has been cleared.
        std::function<engine::Routine<engine::net::HttpResponse>()> send;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"PIN",
         [] {
             return StudioRequests::RefreshWithPin("unresolved.test", "sim-sandbox-client",
                                                   "refresh-secret", "1234");
         },
         "/orvel2-api/device/token/refresh"},
        {"handoff",
         [] {
             return StudioRequests::HandoffComplete("unresolved.test", "handoff-secret",
                                                    "sim-sandbox-client", "client-secret");
         },
         nullptr},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // All cases share one world and one log. Without this, the line from the PIN case would
        // satisfy the checks of the handoff case.
        headset.log.Clear();
        bool done = false;
        engine::net::HttpResponse answer;
        // The lambda captures nothing on purpose: it is a coroutine, and captures would live in
        // the temporary lambda object, which is gone after this statement. Parameters are kept in
        // the coroutine frame, so send is copied there, while done and answer are references and
        // must stay alive until the routine ends.
        headset.sync->StartRoutine(
            [](auto send, bool& finished, engine::net::HttpResponse& out) -> engine::Routine<> {
                // The answer is stored before the flag is set, so once the wait on done returns,
                // the answer is complete.
                out = co_await send();
                finished = true;
            }(item.send, done, answer));
        ASSERT_TRUE(headset.RunUntil([&] { return done; }, 0.001));
        EXPECT_EQ(answer.error, engine::net::http_error::CANNOT_RESOLVE_HOST);
        std::string text = headset.log.Text();
        EXPECT_NE(text.find("API:https://studio.unresolved.test/"), std::string::npos) << text;
        EXPECT_NE(text.find(": Error: Cannot resolve destination host"), std::string::npos);
        if (item.path) EXPECT_NE(text.find(item.path), std::string::npos);
        // These values were sent with the requests above; an error line may name the address but
        // must not repeat them.
        for (const char* secret : {"refresh-secret", "handoff-secret", "client-secret"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

// Here the host answers, but with a body that cannot be decoded. The outcome must differ from a
// connection error, and for some requests the undecoded body is logged after the error line.
TEST_F(SignInFlowTest, AnAnswerThatCannotBeDecodedIsADataProcessingError) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    struct Case {
        const char* name;
        const char* path;
        std::function<engine::Routine<engine::net::HttpResponse>()> send;
        bool bodyLine;  // the answer body follows the error line
    };
    const std::vector<Case> cases = {
        {"PIN", REFRESH_PATH,
         [] {
             return StudioRequests::RefreshWithPin("acme.test", "sim-sandbox-client",
                                                   "refresh-secret", "1234");
         },
         false},
        {"handoff", "/orvel2-api/device/handoff/complete",
         [] {
             return StudioRequests::HandoffComplete("acme.test", "handoff-secret",
                                                    "sim-sandbox-client", "client-secret");
         },
         true},
        {"token", TOKEN_PATH,
         [] {
             return StudioRequests::DeviceToken("acme.test", "sim-sandbox-client", "device-code");
         },
         true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        headset.log.Clear();
        // Queued per case and for that case's own path, so each garbled answer is used up by the
        // request the case sends.
        ASSERT_TRUE(simulator.GarbleNext(item.path, "not gzip at all"));
        bool done = false;
        engine::net::HttpResponse answer;
        headset.sync->StartRoutine(
            [](auto send, bool& finished, engine::net::HttpResponse& out) -> engine::Routine<> {
                out = co_await send();
                finished = true;
            }(item.send, done, answer));
        ASSERT_TRUE(headset.RunUntil([&] { return done; }, 0.001));
        EXPECT_EQ(answer.outcome, engine::net::HttpOutcome::DataProcessingError);
        // A local copy of the log, so the iterators below all point into one container and stay
        // valid.
        auto entries = headset.log.Entries();
        auto line = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
            return entry.message.find(": Error: Data Processing Error") != std::string::npos;
        });
        // Has to be an ASSERT: the lines below dereference the iterator, which is not allowed when
        // nothing was found.
        ASSERT_NE(line, entries.end()) << headset.log.Text();
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // message begins with this prefix.
        EXPECT_EQ(line->message.rfind("API:https://studio.acme.test/", 0), 0u);
        EXPECT_EQ(line->level, engine::LogLevel::Error);
        // The body line, when there is one, is the very next entry and also an error. The end
        // check comes first, so nothing is read past the last entry when the error line closes the
        // log.
        EXPECT_EQ(line + 1 != entries.end() && (line + 1)->level == engine::LogLevel::Error,
                  item.bodyLine);
        for (const char* secret : {"refresh-secret", "handoff-secret", "client-secret"})
            EXPECT_FALSE(headset.log.Contains(secret)) << secret;
    }
}

TEST_F(SignInFlowTest, ASecondCodeRequestSupersedesTheFirst) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    ShowCode(headset, "acme.test");
    std::string firstCode = headset.TextAt("SignIn/Canvas_Sync/CodeText");
    ShowCode(headset, "acme.test");
    // The first code may still be showing when the second ShowCode returns, so the test waits for
    // the text to change before it measures anything.
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.TextAt("SignIn/Canvas_Sync/CodeText") != firstCode; }, FRAME));
    // Polls made for the first code are dropped from the count; from here on only one chain should
    // be sending.
    simulator.ClearRequests();
    int secondsBefore = headset.sync->expirationSeconds;
    double start = headset.world->Time().time;
    // Frames of 0.125 s add up to whole seconds exactly, so the countdown keeps pace.
    ASSERT_TRUE(headset.RunUntil([&] { return CountRequests(simulator, TOKEN_PATH) >= 3; }, 0.125));
    // Reaching three polls takes a single chain 10 game seconds or more. Two chains running side
    // by side would get there in about half the time.
    double elapsed = headset.world->Time().time - start;
    // One countdown (one step a second) and one poll chain (a poll each 5 s at most).
    EXPECT_NEAR(secondsBefore - headset.sync->expirationSeconds, elapsed, 1.5);
    // At 10 s elapsed the limit is 10 / 5 + 1 = 3 polls, the extra one being a poll right at the
    // start. Three polls within 6 s would exceed the limit of 2 and show a second chain. In the
    // same way, a second countdown would lose about two seconds per second and break the check
    // above.
    EXPECT_LE(CountRequests(simulator, TOKEN_PATH), static_cast<int>(elapsed / 5.0) + 1);
}

// A full sign-in comes first, because the PIN screen appears only for a user whose session was
// stored. Each part then reloads the scene in the same world, which keeps the preferences and
// credentials, or goes on from the screen the last part left.
TEST_F(SignInFlowTest, PinRefreshOutcomesAfterARestartOfTheScene) {
    SignInWorld headset(simulator.settingsPath());
    headset.Build();
    headset.Frame();
    SignIn(headset, "ada");
    const std::string pinScreen = "SignIn/Canvas_PIN";
    auto restart = [&] {
        headset.world->LoadScene(0);
        headset.Build();
        headset.Frame();
        headset.Frame();  // the pad, shown during the first frame, wires its keys in the next
        ASSERT_TRUE(headset.Active(pinScreen));
        EXPECT_EQ(headset.TextAt("SignIn/Canvas_PIN/DevicesAddress"), "devices.acme.test");
        EXPECT_EQ(headset.TextAt("SignIn/Canvas_PIN/UserName"), "Ada Lindqvist");
    };
    // Clears the field first, since the digits of a wrong PIN stay in it: without the C key,
    // typing 1234 after 0000 would add to the old digits.
    auto typePin = [&](const std::string& pin) {
        headset.Click(pinScreen + "/Numpad/C");
        for (char digit : pin) headset.Click(pinScreen + "/Numpad/" + std::string(1, digit));
    };
    restart();

    // A wrong PIN: the wrong-PIN text, the outline, and the digits stay.
    typePin("0000");
    headset.Click(pinScreen + "/ConfirmButton");
    ASSERT_TRUE(
        headset.RunUntil([&] { return headset.Active(pinScreen + "/IncorrectPin"); }, FRAME));
    EXPECT_EQ(headset.FieldAt(pinScreen + "/PINInputField").Text(), "0000");
    EXPECT_TRUE(headset.Object(pinScreen + "/PINInputField")
                    .GetComponent<engine::ui::Outline>()
                    ->Enabled());

    // A second press while a renewal is under way sends nothing more.
    typePin("1234");
    // Leaves out the refresh already sent for the wrong PIN, so the count of 1 below covers just
    // the two presses that follow.
    simulator.ClearRequests();
    // Holding the first refresh at the platform guarantees that it is still running when the
    // second press comes; a quick answer could otherwise end it in between.
    simulator.StallNextUntilReleased(REFRESH_PATH, 1);
    headset.Click(pinScreen + "/ConfirmButton");
    headset.Click(pinScreen + "/ConfirmButton");
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }, FRAME));
    simulator.ReleaseStalls();
    ASSERT_TRUE(headset.RunUntil([&] { return headset.Active("SignIn/Canvas_Welcome"); }, FRAME));
    EXPECT_EQ(CountRequests(simulator, REFRESH_PATH), 1);
    EXPECT_FALSE(headset.Active(pinScreen + "/IncorrectPin"));

    // Any other error code goes to the domain screen.
    restart();
    // The PIN typed next is the one that worked above, so the move to the domain screen can come
    // only from this queued answer.
    simulator.FailNext(REFRESH_PATH, 400, R"({"error_code": 4042, "error_description": "gone"})");
    typePin("1234");
    headset.Click(pinScreen + "/ConfirmButton");
    ASSERT_TRUE(headset.RunUntil([&] { return headset.Active("SignIn/Canvas_Sync"); }, FRAME));
    EXPECT_FALSE(headset.Active(pinScreen));
}

// --- Image loader -------------------------------------------------------------------------

class ImageLoaderFlowTest : public SignInFlowTest {
protected:
    // The base set-up runs first, because it clears old faults and checks the settings before
    // anything is sent. The requests of the sign-in are removed at the end, so the tests count
    // only their own.
    void SetUp() override {
        SignInFlowTest::SetUp();
        headset.Build();
        headset.Frame();
        SignIn(headset, "eve");  // no picture of her own, so the loader starts idle
        simulator.ClearRequests();
    }

    // Creates a bare object with an image and no texture, so a texture that is no longer null
    // shows that the loader has filled it. The world owns the component; the returned reference
    // must not be used after a scene reload.
    engine::ui::RawImage& Element(const std::string& name) {
        return headset.world->CreateObject(name).AddComponent<engine::ui::RawImage>();
    }

    // The base class binds its simulator reference before this member is initialised, so the
    // settings path is available here. The world itself is built later, in SetUp.
    SignInWorld headset{simulator.settingsPath()};
};

TEST_F(ImageLoaderFlowTest, NeverRunsMoreThanThreeFetchesAtOnce) {
    // One stall for each of the five downloads. If the loader started more than three at once, the
    // extra ones would be held too and raise the stalled count.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/files/", 5));
    std::vector<engine::ui::RawImage*> elements;
    for (int index = 0; index < 5; ++index) {
        elements.push_back(&Element("Image" + std::to_string(index)));
        ORVELImageLoader::PopulateImage(std::to_string(7100 + index), elements.back());
    }
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 3; }, FRAME));
    // However long they take, a fourth does not start.
    headset.RunUntil([] { return false; }, FRAME, std::chrono::milliseconds(400));
    EXPECT_EQ(simulator.StalledCount(), 3);
    EXPECT_EQ(ORVELImageLoader::Instance()->FetchesInFlight(), 3u);
    // Two of the five stalls are still unused and would hold the last two downloads. Clearing all
    // faults frees the three that wait and lets the other two pass.
    simulator.ClearFaults();
    ASSERT_TRUE(headset.RunUntil(
        [&] {
            for (auto* element : elements) {
                if (!element->texture) return false;
            }
            return true;
        },
        FRAME));
    EXPECT_EQ(elements[0]->texture->Width(), 16);
}

TEST_F(ImageLoaderFlowTest, EveryElementGetsTheKeyItAskedForLast) {
    // Only the first download is held, which is the one for 7201. The one for 7202 goes straight
    // through, so the answers arrive in the opposite order of the requests.
    ASSERT_TRUE(simulator.StallNextUntilReleased("/files/", 1));
    auto& first = Element("First");
    auto& second = Element("Second");
    auto& switched = Element("Switched");
    ORVELImageLoader::PopulateImage("7201", &first);
    ORVELImageLoader::PopulateImage("7201", &second);
    ORVELImageLoader::PopulateImage("7201", &switched);
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }, FRAME));
    // Asked while 7201 is still held, so the element has two requests open and the newer one has
    // to win.
    ORVELImageLoader::PopulateImage("7202", &switched);
    engine::Task<ORVELImageLoader::TexturePointer> awaited =
        ORVELImageLoader::PopulateImage("7201");
    // The element must show 7202 before 7201 is released. Only then does the late 7201 texture
    // arrive at an element that has moved on, and the comparison below proves that it did not
    // replace the newer one.
    ASSERT_TRUE(headset.RunUntil([&] { return switched.texture != nullptr; }, FRAME));
    simulator.ReleaseStalls();
    ASSERT_TRUE(headset.RunUntil(
        [&] { return first.texture && second.texture && awaited.IsDone(); }, FRAME));
    EXPECT_EQ(first.texture, second.texture);
    EXPECT_EQ(awaited.Result(), first.texture);
    EXPECT_NE(switched.texture, first.texture);
    EXPECT_TRUE(ORVELImageLoader::Instance()->IsCached("7202"));
    // Three elements and one awaited request asked for 7201, yet its address was fetched once:
    // requests for a key that is being fetched share that fetch.
    EXPECT_EQ(CountRequests(simulator, "/orvel2-api/media/image/imageURL/7201"), 1);
}

TEST_F(ImageLoaderFlowTest, ARequestQueuedBehindItsKeysFetchShowsTheTextureOfItsOwnFetch) {
    ORVELImageLoader& loader = *ORVELImageLoader::Instance();
    loader.maxImageFetches = 1;  // the second request waits in the queue behind the first fetch
    ASSERT_TRUE(simulator.StallNextUntilReleased("/files/", 1));
    auto& first = Element("First");
    auto& second = Element("Second");
    ORVELImageLoader::PopulateImage("7501", &first);
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }, FRAME));
    // With the only slot taken, this request waits in the queue instead of joining the running
    // fetch, and later makes a fetch of its own. That is why the address is requested twice below,
    // unlike in the test above, where slots were free.
    ORVELImageLoader::PopulateImage("7501", &second);
    simulator.ReleaseStalls();
    ASSERT_TRUE(headset.RunUntil([&] { return first.texture && second.texture; }, FRAME));
    engine::Task<ORVELImageLoader::TexturePointer> cached = ORVELImageLoader::PopulateImage("7501");
    ASSERT_TRUE(headset.RunUntil([&] { return cached.IsDone(); }, FRAME));
    EXPECT_EQ(cached.Result(), first.texture) << "the cache keeps the first texture";
    EXPECT_NE(second.texture, first.texture) << "the second fetch's element shows its own";
    EXPECT_EQ(CountRequests(simulator, "/orvel2-api/media/image/imageURL/7501"), 2);
    loader.maxImageFetches = 3;
}

TEST_F(ImageLoaderFlowTest, TheAwaitedFormEndsWithNoneWhenTheFetchFails) {
    struct Case {
        const char* key;
        const char* logLine;  // nullptr: nothing is logged
    };
    // The rows stop at different points: the first has no queued fault and ends without a picture
    // or a log line, 7301 fails when the address is requested, and 7302 gets an address but fails
    // at the download.
    for (const Case& item : std::vector<Case>{{"990000001", nullptr},
                                              {"7301", "WebRequest Error: "},
                                              {"7302", "Texture Download Error: "}}) {
        SCOPED_TRACE(item.key);
        simulator.ClearFaults();
        // The key is a char pointer, so it is turned into a string to compare the text and not the
        // addresses.
        if (std::string(item.key) == "7301")
            simulator.FailNext("/orvel2-api/media/image/imageURL/", 500, "{}");
        if (std::string(item.key) == "7302") simulator.FailNext("/files/", 403, "{}");
        headset.log.Clear();
        engine::Task<ORVELImageLoader::TexturePointer> awaited =
            ORVELImageLoader::PopulateImage(item.key);
        ASSERT_TRUE(headset.RunUntil([&] { return awaited.IsDone(); }, FRAME));
        EXPECT_EQ(awaited.Result(), nullptr);
        // A failed fetch must leave no entry behind, or an empty result would count as the cached
        // picture for this key.
        EXPECT_FALSE(ORVELImageLoader::Instance()->IsCached(item.key));
        if (item.logLine)
            EXPECT_TRUE(headset.log.Contains(item.logLine, engine::LogLevel::Error));
        else
            EXPECT_FALSE(headset.log.Contains("Error"));
        EXPECT_FALSE(headset.log.Contains("signature")) << "signed addresses stay out of the log";
    }
}

TEST_F(ImageLoaderFlowTest, AFailedPictureLeavesTheDefaultAndContinueUsable) {
    simulator.FailNext("/files/", 403, "{}");
    // The profile carries picture id 7401, so a download is really attempted and meets the 403
    // queued above.
    ORVELProfile profile(1, "", "Ada", "Lindqvist", "", "", std::nullopt, 7401);
    headset.world->LoadScene(0);
    headset.Build();
    headset.Frame();
    // Looked up after the reload and Build, because the reload replaces the scene's objects and an
    // earlier reference would point to the old picture.
    auto& picture = *headset.Object("SignIn/Canvas_Welcome/ProfilePicture")
                         .GetComponent<engine::ui::RawImage>();
    double start = headset.world->Time().time;
    headset.sync->StartRoutine(headset.sync->PopulateProfile(profile));
    // Small steps keep game time almost still while the real answer travels. With FRAME, 40 frames
    // would reach the 2 s wait, and the button could be enabled by that instead of by the failure.
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.ButtonAt("SignIn/Canvas_Welcome/ContinueButton").interactable; },
        0.001));
    EXPECT_EQ(picture.texture, headset.sync->defaultProfilePic);
    EXPECT_EQ(Communications::Connection::userProfile->profilePicData,
              headset.sync->defaultProfilePic);
    EXPECT_LT(headset.world->Time().time - start, 2.0)
        << "the failure, not the 2 s wait, enabled it";
}

}  // namespace
}  // namespace signin_test
