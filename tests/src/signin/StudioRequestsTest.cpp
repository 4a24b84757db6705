/*
 * Runs the sign-in requests of the headset against a simulated platform and checks both ends: what
 * the simulator received and what the caller and the log got back. A test hands a request routine
 * to Send, which drives it to its end on the harness; SignIn chains several of them into a token
 * answer. The simulator, the endpoint table and the connection's environment domain outlive a
 * single test, so the fixture sets them up before each one. Faults must be armed before the
 * request they should hit, and recorded requests or log entries cleared before they are compared
 * as a whole.
 */
#include "tests/harness/HeadsetHarness.h"

#include "src/signin/authentication/ORVELSyncDevice.h"
#include "src/signin/connection/Communications.h"
#include "src/signin/connection/ORVELConfiguration.h"
#include "src/signin/connection/StudioRequests.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/Json.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

namespace {

using engine::net::HttpOutcome;
using engine::net::HttpResponse;
using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

// The expected bodies below spell this value and the next one out as literal JSON, so a change
// here has to be made there too.
constexpr const char* CLIENT_ID = "sim-sandbox-client";
constexpr const char* CLIENT_SECRET = "sim-sandbox-secret-dummy";

// The endpoint table is static: SetUp keeps a copy and TearDown puts it back, so a test may swap
// in another path set without affecting the next. The environment domain is assigned anew each
// time because some tests change it.
class StudioRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTable = ORVELSyncDevice::apiReference;
        Communications::Connection::env = "acme.test";
        // The simulator is shared between tests, so a fault still armed or a request still
        // recorded would otherwise turn up in this test's results.
        simulator.ClearFaults();
        simulator.ClearRequests();
    }
    void TearDown() override { ORVELSyncDevice::apiReference = savedTable; }

    // Runs one request routine to its end.
    HttpResponse Send(const std::function<engine::Routine<HttpResponse>()>& request) {
        // The routine is created only here, from the factory passed in, and has finished when this
        // returns, so callers may capture locals by reference. A routine that yields no value
        // becomes a default response instead of an access to an empty optional.
        return headset.Value(request()).value_or(HttpResponse{});
    }

    // Signs `handle` in by device code and returns the token answer.
    TokenAnswer SignIn(const std::string& domain, const std::string& handle) {
        HttpResponse code =
            Send([&] { return StudioRequests::DeviceAuthorize(domain, CLIENT_ID); });
        auto codeJson = engine::net::ParseJson(code.text);
        // The approval has to come before DeviceToken, because the token is asked for just once
        // and not polled. EXPECT is used since gtest's ASSERT macros cannot stand in a function
        // that returns a value.
        EXPECT_TRUE(codeJson && simulator.ApproveCode(codeJson->value("user_code", ""), handle));
        HttpResponse token = Send([&] {
            return StudioRequests::DeviceToken(domain, CLIENT_ID,
                                               codeJson->value("device_code", ""));
        });
        EXPECT_TRUE(token.Succeeded()) << token.error;
        // An answer that cannot be read gives empty tokens, so a caller that depends on them has
        // to check.
        return StudioRequests::ReadTokens(token.text).value_or(TokenAnswer{});
    }

    // Must stay declared before the harness, which is built from it; members are initialised in
    // the order of declaration.
    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
    EndpointTable::Map savedTable;
};

// For each path set, sends the same six requests and compares what arrived, one by one, in the
// order of sending. A new request has to be added at the same position in the calls, in PathSet
// and in the expected list.
TEST_F(StudioRequestsTest, EveryPathSetSendsEachRequestToItsAddressWithItsExactBody) {
    struct PathSet {
        const char* name;
        EndpointTable::Map table;
        const char* code;
        const char* token;
        const char* pin;
        const char* handoff;
        const char* profile;
        const char* image;
    };
    // The core set differs from the default only in the handoff and profile addresses, while the
    // alternative set differs in all six. The handoff targets of core and alternative carry a
    // query, which the comparison below includes.
    const std::vector<PathSet> sets = {
        {"default", EndpointTable::DefaultSet(), "/orvel2-api/device/authorize",
         "/orvel2-api/device/token", "/orvel2-api/device/token/refresh",
         "/orvel2-api/device/handoff/complete", "/orvel2-api/device/user/publicProfile",
         "/orvel2-api/image/static/5001"},
        {"core", EndpointTable::CoreSet(), "/orvel2-api/device/authorize",
         "/orvel2-api/device/token", "/orvel2-api/device/token/refresh",
         "/orvel2-api/token?grant_type=authorization_code", "/orvel2-api/device/user/profile",
         "/orvel2-api/image/static/5001"},
        {"alternative", EndpointTable::AlternativeSet(), "/qvz/v1/auth/device/authorize",
         "/qvz/v1/auth/device/token", "/qvz/v1/auth/device/token/refresh",
         "/oauth/token?grant_type=authorization_code", "/qvz/v1/user", "/qvz/v1/image/static/5001"},
    };
    for (const PathSet& set : sets) {
        SCOPED_TRACE(set.name);
        ORVELSyncDevice::apiReference = set.table;
        // Needed for every set: without it the second set would find 12 recorded requests instead
        // of 6, and index 0 would still be the first set's.
        simulator.ClearRequests();
        Send([] { return StudioRequests::DeviceAuthorize("acme.test", CLIENT_ID); });
        Send([] { return StudioRequests::DeviceToken("acme.test", CLIENT_ID, "device-code-1"); });
        Send([] {
            return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, "refresh-1", "1234");
        });
        Send([] {
            return StudioRequests::HandoffComplete("acme.test", "one-time", CLIENT_ID,
                                                   CLIENT_SECRET);
        });
        Send([] { return StudioRequests::UserProfile("token-1"); });
        Send([] { return StudioRequests::DeveloperImage("token-1", "5001"); });

        struct Expected {
            const char* method;
            const char* target;
            const char* body;
            // Null means that the request must carry no such header; the profile and image
            // requests are the two that send the token.
            const char* authorization;
        };
        // Bodies are compared as text and not as parsed JSON, so the order of the keys and the
        // absence of spaces count as well.
        const std::vector<Expected> expected = {
            {"POST", set.code, R"({"client_id":"sim-sandbox-client"})", nullptr},
            {"POST", set.token,
             R"({"client_id":"sim-sandbox-client","grant_type":"urn:ietf:params:grant-type:device_code","device_code":"device-code-1"})",
             nullptr},
            {"POST", set.pin,
             R"({"client_id":"sim-sandbox-client","grant_type":"refresh_token","refresh_token":"refresh-1","user_pin":"1234"})",
             nullptr},
            {"POST", set.handoff,
             R"({"code":"one-time","client_id":"sim-sandbox-client","client_secret":"sim-sandbox-secret-dummy","grant_type":"authorization_code"})",
             nullptr},
            {"GET", set.profile, "", "Bearer token-1"},
            {"GET", set.image, "", "Bearer token-1"},
        };
        auto received = simulator.Requests();
        // Stops the test on a different count, because the loop uses the index for both lists.
        ASSERT_EQ(received.size(), expected.size());
        for (std::size_t index = 0; index < expected.size(); ++index) {
            const auto& request = received[index];
            const Expected& want = expected[index];
            SCOPED_TRACE(want.target);
            std::string target = request.value("path", "");
            // The simulator records path and query apart. They are joined with a question mark
            // only when there is a query, so a target without one has no trailing mark.
            if (!request.value("query", "").empty()) target += "?" + request.value("query", "");
            // UserProfile and DeveloperImage take no domain; theirs comes from the environment
            // domain set in SetUp. The other four get the same domain as an argument, so one host
            // fits all six.
            EXPECT_EQ(request.value("host", ""), "studio.acme.test");
            EXPECT_EQ(request.value("method", ""), want.method);
            EXPECT_EQ(target, want.target);
            EXPECT_EQ(request.value("body", ""), want.body);
            const auto& headers = request["headers"];
            // Header names are compared without regard to case, as HTTP defines them. A missing
            // header gives an empty string, which is how the checks below express that it must be
            // absent.
            auto header = [&](const std::string& name) -> std::string {
                for (const auto& [key, value] : headers.items()) {
                    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value.get<std::string>();
                }
                return {};
            };
            EXPECT_EQ(header("Authorization"), want.authorization ? want.authorization : "");
            EXPECT_EQ(header("Content-Type"),
                      std::string(want.method) == "POST" ? "application/json" : "");
        }
    }
}

// Pins the exact error lines, which differ by request: authorize and handoff log the address with
// "HTTP Error", refresh the address with "Error", and each adds the body as a second entry.
// Profile and image leave the address out and prefix both entries. The token poll logs no error,
// since a refusal is its normal answer while the user has not yet approved.
TEST_F(StudioRequestsTest, FailuresAreLoggedWithTheirAddressAndErrorText) {
    const std::string errorBody = R"({"error_code":"4000","error_description":"rejected"})";
    struct Case {
        const char* name;
        // Has to match the path the request really takes, or the fault stays armed and the request
        // is answered normally. The image case leaves out the id at the end.
        const char* path;  // where the simulator fails the request
        std::function<engine::Routine<HttpResponse>()> request;
        std::vector<std::string> httpErrorLines;
    };
    const std::string base = "API:https://studio.acme.test";
    const std::string httpError = "HTTP/1.1 400 Bad Request";
    const std::vector<Case> cases = {
        {"authorize",
         "/orvel2-api/device/authorize",
         [] { return StudioRequests::DeviceAuthorize("acme.test", CLIENT_ID); },
         {base + "/orvel2-api/device/authorize: HTTP Error: " + httpError, errorBody}},
        {"token poll (pending is quiet)",
         "/orvel2-api/device/token",
         [] { return StudioRequests::DeviceToken("acme.test", CLIENT_ID, "x"); },
         {}},
        {"refresh",
         "/orvel2-api/device/token/refresh",
         [] { return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, "r", "1"); },
         {base + "/orvel2-api/device/token/refresh: Error: " + httpError, errorBody}},
        {"handoff",
         "/orvel2-api/device/handoff/complete",
         [] { return StudioRequests::HandoffComplete("acme.test", "c", CLIENT_ID, CLIENT_SECRET); },
         {base + "/orvel2-api/device/handoff/complete: HTTP Error: " + httpError, errorBody}},
        {"profile",
         "/orvel2-api/device/user/publicProfile",
         [] { return StudioRequests::UserProfile("t"); },
         {": HTTP Error: " + httpError, ": HTTP Error: " + errorBody}},
        {"image",
         "/orvel2-api/image/static",
         [] { return StudioRequests::DeveloperImage("t", "5001"); },
         {": HTTP Error: " + httpError, ": HTTP Error: " + errorBody}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        simulator.FailNext(test.path, 400, errorBody);
        headset.Log().Clear();
        HttpResponse answer = Send(test.request);
        // The server did answer, so this is a protocol error and not a connection error: the error
        // text is the status line, and the body stays readable in the text.
        EXPECT_EQ(answer.outcome, HttpOutcome::ProtocolError);
        EXPECT_EQ(answer.error, httpError);
        EXPECT_EQ(answer.text, errorBody);
        std::vector<std::string> errors;
        for (const auto& entry : headset.Log().Entries()) {
            if (entry.level == engine::LogLevel::Error) errors.push_back(entry.message);
        }
        // Compares number and order of the entries too, so an empty list demands that nothing was
        // logged at error level. Entries of other levels are not looked at.
        EXPECT_EQ(errors, test.httpErrorLines);
    }
}

TEST_F(StudioRequestsTest, AnUnresolvableDomainIsAConnectionError) {
    // The local platform's host table is the headset's only resolver: the machine's is not asked.
    ASSERT_TRUE(engine::platform::Settings::Current()->Http().loopbackHostsOnly);
    // The top-level name "invalid" is reserved and never resolves. The request still counts as
    // sent, unlike one whose domain is refused beforehand as not being a host name.
    HttpResponse answer =
        Send([] { return StudioRequests::DeviceAuthorize("nowhere.invalid", CLIENT_ID); });
    EXPECT_TRUE(answer.sent);
    EXPECT_EQ(answer.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(answer.error, "Cannot resolve destination host");
    EXPECT_TRUE(headset.Log().Contains(
        "API:https://studio.nowhere.invalid/orvel2-api/device/authorize: Error: Cannot resolve "
        "destination host",
        engine::LogLevel::Error));

    // The profile request has no domain parameter, so the failure has to be brought about through
    // the environment. With no answer body to show, the same error text is logged twice, and the
    // comparison covers the whole log.
    Communications::Connection::env = "nowhere.invalid";
    headset.Log().Clear();
    answer = Send([] { return StudioRequests::UserProfile("t"); });
    EXPECT_EQ(headset.Log().Text(),
              "Cannot resolve destination host\nCannot resolve destination host\n");
}

TEST_F(StudioRequestsTest, ADomainThatIsNotAHostNameSendsNothing) {
    // Each entry breaks the form of a host name in its own way: a path, user part, port, space,
    // query, fragment, percent escape or empty label, or nothing at all. The last has 250 + 5 =
    // 255 characters, more than the 253 a DNS name may have, and its first label exceeds 63.
    for (const std::string& domain : std::vector<std::string>{
             "acme.test/evil", "user@acme.test", "acme.test:8443", "acme test", "", "acme.test?x=1",
             "acme.test#top", "%61cme.test", "a..test", std::string(250, 'a') + ".test"}) {
        SCOPED_TRACE(domain);
        HttpResponse answer =
            Send([&] { return StudioRequests::DeviceAuthorize(domain, CLIENT_ID); });
        // Tells a domain refused beforehand from one that merely fails to resolve, where this flag
        // is true.
        EXPECT_FALSE(answer.sent);
    }
    EXPECT_TRUE(simulator.Requests().empty());
}

// The same refresh token serves two wrong attempts and then the right one, so a wrong pin does not
// use it up. ReadErrorCode must give the same integer whether the JSON holds the code as a string
// or as a number.
TEST_F(StudioRequestsTest, AWrongPinIsCode4011WhetherSentAsTextOrNumber) {
    TokenAnswer tokens = SignIn("acme.test", "ada");
    for (auto style : {test_support::ErrorCodeStyle::Text, test_support::ErrorCodeStyle::Number}) {
        simulator.SetErrorCodeStyle(style);
        HttpResponse answer = Send([&] {
            return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, tokens.refresh_token,
                                                  "0000");
        });
        ASSERT_TRUE(answer.IsHttpError());
        EXPECT_EQ(StudioRequests::ReadErrorCode(answer.text), 4011);
    }
    HttpResponse right = Send([&] {
        return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, tokens.refresh_token, "1234");
    });
    ASSERT_TRUE(right.Succeeded()) << right.error;
    auto renewed = StudioRequests::ReadTokens(right.text);
    ASSERT_TRUE(renewed);
    EXPECT_FALSE(renewed->access_token.empty());
    // A refresh answer brings new tokens but no package name, so code that needs the name cannot
    // take it from here.
    EXPECT_TRUE(renewed->packageName.empty());
}

// Walks through sign-in, profile, a wrong and a right pin, a handoff and a failing token poll,
// then searches the whole log for every secret used on the way. The log is cleared only at the
// start, so that nothing logged in between is lost to the search.
TEST_F(StudioRequestsTest, AFullSignInLogsNoSecret) {
    headset.Log().Clear();
    TokenAnswer tokens = SignIn("acme.test", "ada");
    Communications::Connection::AccessToken = tokens.access_token;
    HttpResponse profile = Send([&] { return StudioRequests::UserProfile(tokens.access_token); });
    EXPECT_TRUE(profile.Succeeded());
    // Shows that answers really are logged; with an empty log the search for secrets below would
    // pass without proving anything.
    EXPECT_TRUE(headset.Log().Contains("received login RESPONSE at ", engine::LogLevel::Info));
    EXPECT_TRUE(headset.Log().Contains(":\nReceived: {"));

    Send([&] {
        return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, tokens.refresh_token, "9999");
    });
    HttpResponse refreshed = Send([&] {
        return StudioRequests::RefreshWithPin("acme.test", CLIENT_ID, tokens.refresh_token, "1234");
    });
    auto renewed = StudioRequests::ReadTokens(refreshed.text).value_or(TokenAnswer{});

    // A handoff code as another signed-in app would pass it, exchanged once, then again.
    auto start = engine::net::HttpRequest::Get(
        "https://studio.acme.test/orvel2-api/device/handoff/start?appId=42");
    start.headers.push_back({"Authorization", "Bearer " + renewed.access_token});
    auto operation = engine::net::HttpClient::Shared().Send(start);
    // The request goes straight to the HTTP client and not through Send, so the harness has to be
    // run until the operation is done before its response is read.
    ASSERT_TRUE(headset.RunUntil([&] { return operation.IsDone(); }));
    std::string code =
        engine::net::ParseJson(operation.Response().text).value_or(nullptr).value("code", "");
    ASSERT_FALSE(code.empty());
    // Neither result is checked here; the repeat is there so that the log of a second exchange of
    // the same code is searched as well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Send([&] {
            return StudioRequests::HandoffComplete("acme.test", code, CLIENT_ID, CLIENT_SECRET);
        });
    }
    // Puts tokens into the body of an error answer. Other requests log such a body word for word,
    // so the token poll has to keep its own out.
    simulator.FailNext("/orvel2-api/device/token", 500,
                       R"({"access_token":"leaked-access","refresh_token":"leaked-refresh"})");
    Send([] { return StudioRequests::DeviceToken("acme.test", CLIENT_ID, "dc"); });

    std::string log = headset.Log().Text();
    for (const std::string& secret :
         {tokens.access_token, tokens.refresh_token, renewed.access_token, renewed.refresh_token,
          std::string("1234"), std::string("9999"), std::string(CLIENT_SECRET), code,
          std::string("leaked-access"), std::string("leaked-refresh")}) {
        // Searching for an empty string always succeeds at position 0, so an empty secret would be
        // reported as a leak; this names the real cause instead.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << "a secret reached the log";
    }
    // SignIn does not hand out its device code, so the codes are taken from the recorded request
    // bodies. This relies on no ClearRequests having been called since the test began.
    for (const auto& request : simulator.Requests()) {
        if (request.value("path", "") != "/orvel2-api/device/token") continue;
        auto body = engine::net::ParseJson(request.value("body", ""));
        if (body) EXPECT_EQ(log.find(body->value("device_code", "-")), std::string::npos);
    }
}

TEST_F(StudioRequestsTest, GeneralRequestSendsBodiesOnlyWithPost) {
    struct Case {
        Communications::RequestType type;
        std::string body;
        std::string contentType;
        std::string expectedBody;
        std::string expectedContentType;
    };
    // A GET drops both the body and the content type it is given, while a POST keeps its content
    // type even with an empty body.
    const std::vector<Case> cases = {
        {Communications::RequestType::Get, "ignored", "text/plain", "", ""},
        {Communications::RequestType::Post, "", "application/json", "", "application/json"},
        {Communications::RequestType::Post, R"({"a": 1})", "application/json", R"({"a": 1})",
         "application/json"},
    };
    for (const Case& test : cases) {
        simulator.ClearRequests();
        std::optional<Communications::Request> answered = headset.Value(Communications::APIRequest(
            "/orvel2-api/device/authorize", test.type, test.body, "unused=1", test.contentType));
        ASSERT_TRUE(answered);
        const Communications::Request& result = *answered;
        EXPECT_FALSE(result.text.empty());
        auto received = simulator.Requests();
        ASSERT_EQ(received.size(), 1u);
        // The fallback "-" tells a record without a body field from one whose body is empty.
        EXPECT_EQ(received[0].value("body", "-"), test.expectedBody);
        // The fourth argument, "unused=1" in each case, must not show up in the address.
        EXPECT_EQ(received[0].value("query", ""), "");
        std::string contentType;
        for (const auto& [key, value] : received[0]["headers"].items()) {
            if (strcasecmp(key.c_str(), "Content-Type") == 0)
                contentType = value.get<std::string>();
            EXPECT_NE(strcasecmp(key.c_str(), "Authorization"), 0);
        }
        EXPECT_EQ(contentType, test.expectedContentType);
    }
    // A success carries the body as text and bytes, a refused answer its error text and body,
    // and no address is a failure sent nowhere.
    std::optional<Communications::Request> accepted = headset.Value(Communications::APIRequest(
        "/orvel2-api/device/authorize", Communications::RequestType::Post,
        R"({"client_id": "sim-sandbox-client"})", "", "application/json"));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->result) << accepted->result.ErrorText();
    EXPECT_EQ(std::string(accepted->data.begin(), accepted->data.end()), accepted->text);
    EXPECT_NE(accepted->text.find("user_code"), std::string::npos);
    simulator.ClearRequests();
    // A refusal still gives a result: the status line becomes the error text and the body stays in
    // the text, but the bytes remain empty, unlike after a success, where both hold the same
    // content.
    simulator.FailNext("/orvel2-api/device/authorize", 403, R"({"error_code":"4014"})");
    std::optional<Communications::Request> refused = headset.Value(Communications::APIRequest(
        "/orvel2-api/device/authorize", Communications::RequestType::Post, "{}", "", "text/plain"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result.ErrorText(), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(refused->text, R"({"error_code":"4014"})");
    EXPECT_TRUE(refused->data.empty());
    EXPECT_EQ(refused->status, 403);

    // The space makes the domain unusable, so the call ends with an error of its own before
    // anything is sent. It still returns a request object, and callers have to look at its result.
    Communications::Connection::env = "bad domain";
    simulator.ClearRequests();
    std::optional<Communications::Request> unformed = headset.Value(
        Communications::APIRequest("/x", Communications::RequestType::Get, "", "", ""));
    ASSERT_TRUE(unformed);
    EXPECT_EQ(unformed->result.ErrorText(),
              "Invalid URI: the environment domain is not a host name");
    EXPECT_TRUE(simulator.Requests().empty());
}

}  // namespace
