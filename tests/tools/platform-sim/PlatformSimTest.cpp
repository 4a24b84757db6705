// End-to-end tests of the local platform: the built simulator on loopback, spoken to over
// verified https the way a headset does.

#include "tests/engine/realtime/NatsServerProcess.h"
#include "tests/support/PlatformSim.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

namespace test_support {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of ErrorCodeStyle and not in the unnamed one below.
void PrintTo(ErrorCodeStyle style, std::ostream* out) {
    *out << (style == ErrorCodeStyle::Number ? "number" : "text");
}
}  // namespace test_support

namespace {

using nlohmann::json;
using test_support::ErrorCodeStyle;
using test_support::LaunchApp;
using test_support::PlatformSim;
using test_support::PlatformSimOptions;

// The grant name the simulator accepts has no "oauth" part; the usual name with it is one of the
// refused cases below.
constexpr const char* DEVICE_CODE_GRANT = "urn:ietf:params:grant-type:device_code";

// What a test sees of one https response. The text is kept beside the parsed body so that failure
// messages can show it and so that replies that are not JSON, such as images, can be checked.
struct Answer {
    int status = 0;  // 0: no answer (connection or TLS failure)
    json body;
    std::string text;
};

// Both strings are empty when a sign-in's token answer lacked them, since SignIn reads them with
// an empty default.
struct Tokens {
    std::string accessToken;
    std::string refreshToken;
};

// One path set of the studio endpoints.
struct PathSet {
    const char* name;
    const char* authorize;
    const char* token;
    const char* refresh;
    // May carry a query string: two of the sets name the grant type in the URL as well as in the
    // posted body.
    const char* handoffComplete;
    const char* profile;
    // The path without its last part; a request appends "/" and the image's number.
    const char* image;
};

const PathSet DEFAULT_SET = {"default",
                             "/orvel2-api/device/authorize",
                             "/orvel2-api/device/token",
                             "/orvel2-api/device/token/refresh",
                             "/orvel2-api/device/handoff/complete",
                             "/orvel2-api/device/user/publicProfile",
                             "/orvel2-api/image/static"};
// Shares its authorize, token, refresh and image paths with DEFAULT_SET; only the handoff and
// profile paths differ.
const PathSet CORE_SET = {"core",
                          "/orvel2-api/device/authorize",
                          "/orvel2-api/device/token",
                          "/orvel2-api/device/token/refresh",
                          "/orvel2-api/token?grant_type=authorization_code",
                          "/orvel2-api/device/user/profile",
                          "/orvel2-api/image/static"};
// Shares no path with the other two sets, yet codes and tokens are interchangeable between them:
// the tests finish a handoff started under the default paths here, and fetch an image here with a
// default sign-in's token.
const PathSet ALTERNATIVE_SET = {"alternative",
                                 "/qvz/v1/auth/device/authorize",
                                 "/qvz/v1/auth/device/token",
                                 "/qvz/v1/auth/device/token/refresh",
                                 "/oauth/token?grant_type=authorization_code",
                                 "/qvz/v1/user",
                                 "/qvz/v1/image/static"};

// Waits for `condition` with a watchdog deadline.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::seconds deadline = std::chrono::seconds(10)) {
    // The steady clock keeps the deadline unaffected by changes to the system time.
    auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the deadline, so it runs at least once, and a success found
    // after a slow check still counts. The deadline cannot interrupt a condition that blocks.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gives each test a simulator of its own, so recorded requests, fault rules, PINs and issued codes
// do not carry over from one test to the next. The helpers wrap https requests and turn each
// result into an Answer.
class PlatformSimTest : public ::testing::Test {
protected:
    // SetUp calls this hook instead of the constructor, so a derived fixture's override is used
    // and that fixture's members already exist when it runs.
    virtual PlatformSimOptions Options() { return {}; }

    void SetUp() override {
        PlatformSim::Started started = PlatformSim::Start(Options());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests may use simulator
        // without a null check.
        ASSERT_TRUE(started.simulator) << started.error;
        simulator = std::move(started.simulator);
        std::ifstream settingsFile(simulator->settingsPath());
        json settings = json::parse(settingsFile);
        // The client id and secret come from the settings file the simulator wrote for headsets,
        // so the tests sign in with the same values a headset would read. at() throws when a key
        // is missing.
        const json& configuration = settings.at("assets").at("ORVEL Configuration");
        clientId = configuration.at("sandboxClientID").get<std::string>();
        clientSecret = configuration.at("sandboxClientSecret").get<std::string>();
    }

    std::string Studio(const std::string& domain = "acme.test") const {
        return simulator->ServiceHost("studio", domain);
    }

    // A client that verifies the certificate against the simulator's CA and reaches `host`
    // on loopback, keeping the name for SNI and the host check.
    std::unique_ptr<httplib::SSLClient> Client(const std::string& host,
                                               bool trustSimulator = true) const {
        auto client = std::make_unique<httplib::SSLClient>(host, simulator->port());
        // Verification stays on even when the CA is left out, so such a client has to reject the
        // simulator's certificate instead of accepting it unchecked.
        if (trustSimulator) client->set_ca_cert_path(simulator->caFile().c_str());
        client->enable_server_certificate_verification(true);
        client->set_hostname_addr_map({{host, "127.0.0.1"}});
        return client;
    }

    static Answer Read(const httplib::Result& result) {
        Answer answer;
        // Without a response the status stays 0, which no HTTP reply carries, so a comparison with
        // an expected status fails with a clear value.
        if (!result) return answer;
        answer.status = result->status;
        answer.text = result->body;
        // With exceptions turned off, text that is not JSON gives a discarded value instead of
        // throwing, so image bytes can pass through here too.
        answer.body = json::parse(result->body, nullptr, false);
        return answer;
    }

    // Sends the body as it stands, which lets a test post text that is not JSON. Each call makes
    // its own client, so no connection is shared between requests.
    Answer Post(const std::string& host, const std::string& path, const std::string& body) const {
        return Read(Client(host)->Post(path.c_str(), body, "application/json"));
    }

    Answer Post(const std::string& host, const std::string& path, const json& body) const {
        return Post(host, path, body.dump());
    }

    Answer Get(const std::string& host, const std::string& path,
               const std::string& accessToken) const {
        httplib::Headers headers;
        // An empty token leaves the header out altogether, which is how the tests make a request
        // with no bearer.
        if (!accessToken.empty()) headers.emplace("Authorization", "Bearer " + accessToken);
        return Read(Client(host)->Get(path.c_str(), headers));
    }

    // The body that polls for a device code's tokens. The same body is refused while the code is
    // pending, accepted once after approval, and refused again after that.
    json TokenRequest(const std::string& deviceCode) const {
        return {{"client_id", clientId},
                {"grant_type", DEVICE_CODE_GRANT},
                {"device_code", deviceCode}};
    }

    // A device-code sign-in of `handle` in `domain`, approved through the admin port.
    Tokens SignIn(const std::string& domain, const std::string& handle) {
        // Asks for a code, approves it as a user would, then trades it for tokens. The checks use
        // EXPECT because ASSERT returns without a value and so compiles only in functions
        // returning void.
        Answer code = Post(Studio(domain), DEFAULT_SET.authorize, json{{"client_id", clientId}});
        EXPECT_EQ(code.status, 200) << code.text;
        EXPECT_TRUE(simulator->ApproveCode(code.body.value("user_code", ""), handle));
        Answer token = Post(Studio(domain), DEFAULT_SET.token,
                            TokenRequest(code.body.value("device_code", "")));
        EXPECT_EQ(token.status, 200) << token.text;
        return {token.body.value("access_token", ""), token.body.value("refresh_token", "")};
    }

    std::unique_ptr<PlatformSim> simulator;
    std::string clientId;
    std::string clientSecret;
};

// One run of the device flow: the paths to call and the app named at approval. An empty app stands
// for an approval that launches nothing.
struct DeviceFlowCase {
    PathSet paths;
    LaunchApp launchApp;
};

// Names the case in test output by its path set.
void PrintTo(const DeviceFlowCase& testCase, std::ostream* out) {
    *out << testCase.paths.name;
}

class DeviceFlowTest : public PlatformSimTest,
                       public ::testing::WithParamInterface<DeviceFlowCase> {};

// Walks one code through its whole life: issued, polled while pending, approved, traded for
// tokens, and polled again when spent. The final profile request shows that the token belongs to
// the approving user.
TEST_P(DeviceFlowTest, GivesTokensOnceApprovedAndOnlyOnce) {
    const PathSet& paths = GetParam().paths;
    const LaunchApp& app = GetParam().launchApp;

    Answer code = Post(Studio(), paths.authorize, json{{"client_id", clientId}});
    ASSERT_EQ(code.status, 200) << code.text;
    std::string userCode = code.body.value("user_code", "");
    std::string deviceCode = code.body.value("device_code", "");
    EXPECT_TRUE(std::regex_match(userCode, std::regex("[A-Z]{4}-[0-9]{4}"))) << userCode;
    EXPECT_GE(deviceCode.size(), 32u);
    EXPECT_EQ(code.body.value("expires_in", 0), 600);

    Answer pending = Post(Studio(), paths.token, TokenRequest(deviceCode));
    EXPECT_EQ(pending.status, 400);
    // Compared as JSON, so the type counts as well: the text "4000" matches and the number 4000
    // would not. Text is what a simulator gives when no test has called SetErrorCodeStyle.
    EXPECT_EQ(pending.body.value("error_code", json()), "4000");
    EXPECT_EQ(pending.body.value("error_description", ""), "authorization pending");

    ASSERT_TRUE(simulator->ApproveCode(userCode, "ada", app));
    Answer token = Post(Studio(), paths.token, TokenRequest(deviceCode));
    ASSERT_EQ(token.status, 200) << token.text;
    EXPECT_FALSE(token.body.value("access_token", "").empty());
    EXPECT_FALSE(token.body.value("refresh_token", "").empty());
    // The key must be missing, not just empty, when no app was named. With "app-17" both sides are
    // true; with an empty id both are false, and the default "" then satisfies the next line.
    EXPECT_EQ(token.body.contains("appId"), !app.appId.empty());
    EXPECT_EQ(token.body.value("appId", ""), app.appId);
    EXPECT_EQ(token.body.value("listingId", ""), app.listingId);
    EXPECT_EQ(token.body.value("packageName", ""), app.packageName);

    Answer again = Post(Studio(), paths.token, TokenRequest(deviceCode));
    EXPECT_EQ(again.status, 400) << "a device code yields its tokens once";

    Answer profile = Get(Studio(), paths.profile, token.body.value("access_token", ""));
    ASSERT_EQ(profile.status, 200) << profile.text;
    EXPECT_EQ(profile.body.value("handle", ""), "ada");
}

// One set names an app to launch and the others do not, so both shapes of the token answer are
// covered. The set's name becomes part of the test's name, which allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    PathSets, DeviceFlowTest,
    ::testing::Values(DeviceFlowCase{DEFAULT_SET, {}},
                      DeviceFlowCase{CORE_SET, {"app-17", "listing-42", "com.example.viewer"}},
                      DeviceFlowCase{ALTERNATIVE_SET, {}}),
    [](const auto& info) { return std::string(info.param.paths.name); });

// Each case breaks one thing in an otherwise plausible request and expects status 400 with its own
// code. The device code is real and still pending, so a refusal that concerns the client id or the
// grant is not caused by a bad code.
TEST_F(PlatformSimTest, RefusesMalformedDeviceRequestsWithTheErrorBody) {
    Answer code = Post(Studio(), DEFAULT_SET.authorize, json{{"client_id", clientId}});
    std::string deviceCode = code.body.value("device_code", "");
    // The body is ready-made text instead of JSON, because one case sends form-style text that
    // does not parse.
    struct Case {
        const char* what;
        const char* path;
        std::string body;
        const char* errorCode;
    };
    const std::vector<Case> cases = {
        {"unknown client", DEFAULT_SET.authorize, json{{"client_id", "someone-else"}}.dump(),
         "4012"},
        {"body not JSON", DEFAULT_SET.authorize, "client_id=" + clientId, "4000"},
        {"client id missing", DEFAULT_SET.token,
         json{{"grant_type", DEVICE_CODE_GRANT}, {"device_code", deviceCode}}.dump(), "4001"},
        {"the usual oauth grant name", DEFAULT_SET.token,
         json{{"client_id", clientId},
              {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
              {"device_code", deviceCode}}
             .dump(),
         "4000"},
        {"unknown device code", DEFAULT_SET.token, TokenRequest("not-a-code").dump(), "4034"},
    };
    // The trace adds the case's description to any failure inside the loop, which the shared line
    // numbers alone would not tell apart.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        Answer answer = Post(Studio(), testCase.path, testCase.body);
        EXPECT_EQ(answer.status, 400) << answer.text;
        EXPECT_EQ(answer.body.value("error_code", json()), testCase.errorCode);
        EXPECT_FALSE(answer.body.value("error_description", "").empty());
    }
    // A code of one environment is unknown in another.
    Answer elsewhere = Post(Studio("other.test"), DEFAULT_SET.token, TokenRequest(deviceCode));
    EXPECT_EQ(elsewhere.status, 400);
}

class PinRefreshTest : public PlatformSimTest,
                       public ::testing::WithParamInterface<ErrorCodeStyle> {};

// Follows a chain of refresh tokens: each successful refresh spends the token it used and returns
// the next, while a wrong PIN leaves the token usable. It runs once for each error code style.
TEST_P(PinRefreshTest, WrongPinIs4011AndRightPinRotatesTokens) {
    ASSERT_TRUE(simulator->SetErrorCodeStyle(GetParam()));
    // The expected value is built in the style under test, since JSON treats the number 4011 and
    // the text "4011" as different.
    json expected4011 = GetParam() == ErrorCodeStyle::Number ? json(4011) : json("4011");
    Tokens first = SignIn("acme.test", "ada");
    auto refresh = [&](const std::string& domain, const std::string& token,
                       const std::string& pin) {
        return Post(Studio(domain), DEFAULT_SET.refresh,
                    json{{"client_id", clientId},
                         {"grant_type", "refresh_token"},
                         {"refresh_token", token},
                         {"user_pin", pin}});
    };

    // The wrong PIN comes first on purpose: the same token must still work in the next request,
    // which shows that a failed attempt does not spend it.
    Answer wrong = refresh("acme.test", first.refreshToken, "0000");
    EXPECT_EQ(wrong.status, 401) << wrong.text;
    EXPECT_EQ(wrong.body.value("error_code", json()), expected4011);

    Answer right = refresh("acme.test", first.refreshToken, "1234");
    ASSERT_EQ(right.status, 200) << right.text;
    std::string secondRefresh = right.body.value("refresh_token", "");
    EXPECT_NE(secondRefresh, first.refreshToken);
    EXPECT_EQ(Get(Studio(), DEFAULT_SET.profile, right.body.value("access_token", "")).status, 200);

    // The right PIN cannot revive a spent token. The answer is 400 with 4034, distinct from the
    // 401 with 4011 for a wrong PIN, so a client can tell signing in again from asking for the PIN
    // again.
    Answer spent = refresh("acme.test", first.refreshToken, "1234");
    EXPECT_EQ(spent.status, 400);
    json expected4034 = GetParam() == ErrorCodeStyle::Number ? json(4034) : json("4034");
    EXPECT_EQ(spent.body.value("error_code", json()), expected4034);
    // This refusal must not spend the token either, as it is used again in acme.test below.
    EXPECT_EQ(refresh("other.test", secondRefresh, "1234").status, 400)
        << "a refresh token works only in its own environment";

    // The new PIN applies to tokens issued before the change: the old PIN now gets 401, and the
    // same refresh token then succeeds with 8642.
    ASSERT_TRUE(simulator->SetPin("acme.test", "ada", "8642"));
    EXPECT_EQ(refresh("acme.test", secondRefresh, "1234").status, 401);
    EXPECT_EQ(refresh("acme.test", secondRefresh, "8642").status, 200);
}

INSTANTIATE_TEST_SUITE_P(ErrorCodeStyles, PinRefreshTest,
                         ::testing::Values(ErrorCodeStyle::Text, ErrorCodeStyle::Number),
                         [](const auto& info) {
                             return info.param == ErrorCodeStyle::Number ? "Number" : "Text";
                         });

// A signed-in user starts a handoff and the code is exchanged for new tokens of that user. The two
// refused exchanges come before the good one to show that a failure leaves the code usable, and
// the last one shows that success uses it up.
TEST_F(PlatformSimTest, HandoffCodeCompletesOnceInItsEnvironment) {
    const std::string start = "/orvel2-api/device/handoff/start?appId=app-17";
    EXPECT_EQ(Get(Studio(), start, "").status, 401);

    Tokens signedIn = SignIn("acme.test", "cara");
    Answer started = Get(Studio(), start, signedIn.accessToken);
    ASSERT_EQ(started.status, 200) << started.text;
    std::string code = started.body.value("code", "");
    ASSERT_FALSE(code.empty());

    json exchange = {{"code", code},
                     {"client_id", clientId},
                     {"client_secret", clientSecret},
                     {"grant_type", "authorization_code"}};
    // Copied from the valid exchange so that the secret is the only difference and the refusal can
    // have no other cause.
    json wrongSecret = exchange;
    wrongSecret["client_secret"] = "guess";
    EXPECT_EQ(Post(Studio(), DEFAULT_SET.handoffComplete, wrongSecret).status, 400);
    EXPECT_EQ(Post(Studio("other.test"), DEFAULT_SET.handoffComplete, exchange).status, 400);

    // Neither refusal used the code up.
    Answer completed = Post(Studio(), CORE_SET.handoffComplete, exchange);
    ASSERT_EQ(completed.status, 200) << completed.text;
    Answer profile = Get(Studio(), DEFAULT_SET.profile, completed.body.value("access_token", ""));
    EXPECT_EQ(profile.body.value("handle", ""), "cara");

    // Goes through a third path set, so the code must count as used whichever path completed it.
    Answer reused = Post(Studio(), ALTERNATIVE_SET.handoffComplete, exchange);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.body.value("error_code", json()), "4008");
}

// Checks both protected endpoints against three bad bearers, then reads them with a good one. The
// token from other.test is valid where it was issued, so its refusal here shows that tokens are
// tied to their environment.
TEST_F(PlatformSimTest, ProfileAndImagesNeedABearerOfTheirEnvironment) {
    Tokens acme = SignIn("acme.test", "ben");
    Tokens other = SignIn("other.test", "ada");
    struct Case {
        const char* what;
        std::string token;
    };
    for (const Case& refused :
         std::vector<Case>{{"no bearer", ""},
                           {"unknown token", "not-a-token"},
                           {"token of another environment", other.accessToken}}) {
        SCOPED_TRACE(refused.what);
        Answer profile = Get(Studio(), DEFAULT_SET.profile, refused.token);
        EXPECT_EQ(profile.status, 401);
        EXPECT_TRUE(profile.body.contains("error_code")) << profile.text;
        EXPECT_EQ(Get(Studio(), "/orvel2-api/image/static/5001", refused.token).status, 401);
    }

    // The profile is served as the data has it: ben has no picture key and no user type.
    Answer profile = Get(Studio(), DEFAULT_SET.profile, acme.accessToken);
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body.value("userId", 0), 102);
    // Absence is tested with contains because value() with a default would hide the difference
    // between a missing key and one holding the default.
    EXPECT_FALSE(profile.body.contains("profilePicId"));
    EXPECT_FALSE(profile.body.contains("userType"));
    EXPECT_FALSE(profile.body.at("companyInfo").contains("icon"));

    Answer image = Get(Studio(), std::string(ALTERNATIVE_SET.image) + "/5001", acme.accessToken);
    ASSERT_EQ(image.status, 200);
    // These are the eight signature bytes that open a PNG file. None of them is zero, so building
    // the string from a literal keeps all eight.
    EXPECT_EQ(image.text.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    // The bearer is valid here, so the 404 is about the image name and not about the right to ask.
    EXPECT_EQ(Get(Studio(), "/orvel2-api/image/static/not-a-number", acme.accessToken).status, 404);
}

// The room server's credentials as scripts/nats-server writes them, one per environment.
class RoomCredentialTest : public PlatformSimTest {
protected:
    // The room server has to run before the simulator starts, because its credentials file is one
    // of the start options; SetUp asks for the options first, which gives that order. A failed
    // start is recorded with EXPECT, as this function returns a value.
    PlatformSimOptions Options() override {
        EXPECT_TRUE(nats.Start());
        PlatformSimOptions options;
        options.roomCredentials = nats.CredentialsFile().string();
        return options;
    }

    engine::realtime::testing::NatsServerProcess nats{{"acme.test", "other.test"}};
};

// The claims of a token: its middle part, unpadded base64url.
json TokenClaims(const std::string& token) {
    // For "aaa.bbb.ccc" the dots are at 3 and 7, so the middle part is the three characters from
    // position 4. The signature after the second dot is not checked.
    const std::size_t first = token.find('.');
    const std::size_t second = token.find('.', first + 1);
    std::string text = token.substr(first + 1, second - first - 1);
    std::string bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    // Each character adds six bits and a byte is taken whenever eight are ready. For "eyJ" the
    // values 30, 50 and 9 give '{' after the second character and '"' after the third, with two
    // bits left over. Bits left at the end are dropped, which is what unpadded input needs.
    for (char character : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        const char* found = std::strchr(digits, character);
        // strchr also matches the terminating zero of digits, so a zero character needs its own
        // test to be refused.
        if (!found || !character) return json();
        // Old bits shift out at the top of the unsigned buffer, which is harmless because only the
        // newest ones are read.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(found - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return json::parse(bytes, nullptr, false);
}

// Each headset gets a credential of its own: the next client id of its environment's room, and
// the right to publish as that client only.
TEST_F(RoomCredentialTest, EachHeadsetGetsItsOwnCredentialForItsEnvironmentsRoomOnly) {
    const char* path = "/orvel2-api/device/realtime/credential";
    Tokens acme = SignIn("acme.test", "ada");
    Tokens other = SignIn("other.test", "finn");

    const std::string acmeRoom = "orvel.room.r61636d652e74657374";
    // The same access token asks twice and gets ids 0 and 1, so a credential is made for each
    // request and not remembered for each user.
    for (int expected : {0, 1}) {
        Answer own = Get(Studio("acme.test"), path, acme.accessToken);
        ASSERT_EQ(own.status, 200) << own.status;
        EXPECT_EQ(own.body.value("clientID", -1), expected);
        // rfind with position 0 matches only at the start, so this requires the seed to begin with
        // "SU", the prefix of a NATS user seed.
        EXPECT_EQ(own.body.value("seed", "").rfind("SU", 0), 0u);
        json claims = TokenClaims(own.body.value("jwt", ""));
        ASSERT_TRUE(claims.is_object()) << own.text;
        const json& allowed = claims["nats"]["pub"]["allow"];
        // The publish right must name this client's own presence subject, ending in the id just
        // handed out: ".presence.0" on the first pass and ".presence.1" on the second.
        EXPECT_NE(std::find(allowed.begin(), allowed.end(),
                            acmeRoom + ".presence." + std::to_string(expected)),
                  allowed.end())
            << allowed;
        // In NATS '>' matches all remaining parts of a subject, so one such entry would let a
        // client publish as others. The ban covers the room's subjects and the key-value ones;
        // entries outside these may hold a wildcard, but no entry may name PURGE or DELETE.
        for (const json& subject : allowed) {
            const std::string text = subject.get<std::string>();
            if (text.rfind(acmeRoom, 0) == 0 || text.rfind("$KV.", 0) == 0) {
                EXPECT_EQ(text.find('>'), std::string::npos)
                    << "no wildcard over the room's subjects or keys: " << text;
            }
            EXPECT_EQ(text.find("PURGE"), std::string::npos) << text;
            EXPECT_EQ(text.find("DELETE"), std::string::npos) << text;
        }
        EXPECT_GT(claims.value("exp", 0), claims.value("iat", 0)) << "it expires";
        EXPECT_EQ(own.body.value("url", ""), nats.Url());
        EXPECT_EQ(own.body.value("urls", json::array()), json::array({nats.Url()}))
            << "every node of the room server";
    }
    // The acme room has given out 0 and 1 by now, so a 0 here can only come from a separate count.
    Answer elsewhere = Get(Studio("other.test"), path, other.accessToken);
    ASSERT_EQ(elsewhere.status, 200);
    EXPECT_EQ(elsewhere.body.value("clientID", -1), 0) << "each room counts its own clients";
    EXPECT_EQ(TokenClaims(elsewhere.body.value("jwt", ""))["nats"]["pub"]["allow"][0],
              "orvel.room.r6f746865722e74657374.presence.0");
    struct Case {
        const char* what;
        std::string host;
        std::string token;
    };
    // Both directions of a mismatch are tried, a foreign token on this host and this token on a
    // foreign host. The body is searched as well, since a refusal must not carry a key seed.
    for (const Case& refused : std::vector<Case>{
             {"no bearer", Studio("acme.test"), ""},
             {"a token of another environment", Studio("acme.test"), other.accessToken},
             {"the other environment's host with this token", Studio("other.test"),
              acme.accessToken}}) {
        SCOPED_TRACE(refused.what);
        Answer answer = Get(refused.host, path, refused.token);
        EXPECT_EQ(answer.status, 401);
        EXPECT_FALSE(engine::realtime::testing::HoldsAKeySeed(answer.text)) << answer.text;
    }

    std::ifstream settingsFile(simulator->settingsPath());
    json settings = json::parse(settingsFile);
    // The whole object is compared, so an extra key under "realtime", such as a credential, would
    // fail the test.
    EXPECT_EQ(settings.at("realtime"),
              (json{{"url", nats.Url()}, {"subjectPrefix", "orvel"}, {"replicas", 1}}))
        << "the address only: no credential in the headset's settings";
}

// Pairs two hosts that must connect with two that must not. The failures differ in cause: in one
// the client does not know the CA, in the other it does but the certificate lacks the name.
TEST_F(PlatformSimTest, CertificateVerifiesOnlyForEnvironmentHostsWithTheCa) {
    struct Case {
        const char* what;
        std::string host;
        bool trustSimulator;
        bool connects;
    };
    const std::vector<Case> cases = {
        {"studio host with the CA", "studio.acme.test", true, true},
        {"other environment's hub host", "hub.other.test", true, true},
        {"without the CA", "studio.acme.test", false, false},
        {"a name the certificate lacks", "studio.unknown.test", true, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        httplib::Result result =
            Client(testCase.host, testCase.trustSimulator)->Get("/orvel2-api/device/user/profile");
        EXPECT_EQ(static_cast<bool>(result), testCase.connects);
        if (!testCase.connects) {
            // Checking the kind of error matters, because a simulator that was not listening would
            // also give no result.
            EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
        }
    }
}

// Exercises the fault rules the other end-to-end tests rely on: a failure that applies once, a
// stall that holds until released, and the request record that covers them both.
TEST_F(PlatformSimTest, AdminFailsStallsAndRecordsRequests) {
    ASSERT_TRUE(simulator->FailNext(DEFAULT_SET.authorize, 503, R"({"error":"down"})"));
    json body = {{"client_id", clientId}};
    Answer failed = Post(Studio(), DEFAULT_SET.authorize, body);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.body, json({{"error", "down"}}));
    EXPECT_EQ(Post(Studio(), DEFAULT_SET.authorize, body).status, 200) << "the rule is used up";

    // The rule is a prefix, so it catches the authorize request below without naming its full
    // path.
    ASSERT_TRUE(simulator->StallNextUntilReleased("/orvel2-api/device/"));
    // The request blocks until the stall is released, so it runs on another thread while this one
    // watches and releases it.
    std::future<Answer> stalled =
        std::async(std::launch::async, [&] { return Post(Studio(), DEFAULT_SET.authorize, body); });
    ASSERT_TRUE(WaitUntil([&] { return simulator->StalledCount() == 1; }));
    // A wait of zero only polls; timeout means the answer has not arrived although the request was
    // received.
    EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_TRUE(simulator->ReleaseStalls());
    EXPECT_EQ(stalled.get().status, 200);

    std::vector<json> requests = simulator->Requests();
    // The three are the failed, the normal and the stalled request, which shows that faulted
    // requests are recorded too. The last one, at index 2, is checked in detail.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].value("method", ""), "POST");
    EXPECT_EQ(requests[2].value("host", ""), "studio.acme.test");
    EXPECT_EQ(requests[2].value("path", ""), DEFAULT_SET.authorize);
    EXPECT_EQ(json::parse(requests[2].value("body", "")), body);
    EXPECT_EQ(requests[2]["headers"].value("Content-Type", ""), "application/json");
    ASSERT_TRUE(simulator->ClearRequests());
    EXPECT_TRUE(simulator->Requests().empty());
}

// A test that has seen a request and then sets up a failure for the next one gets it on the
// next one, even while the request it saw is still being served.
TEST_F(PlatformSimTest, ARuleAddedAfterARequestWasRecordedAppliesToLaterRequestsOnly) {
    json body = {{"client_id", clientId}};
    ASSERT_TRUE(simulator->StallNextUntilReleased(DEFAULT_SET.authorize));
    std::future<Answer> seen =
        std::async(std::launch::async, [&] { return Post(Studio(), DEFAULT_SET.authorize, body); });
    // Waiting for the count to reach 1 makes sure the first request has already met its rules
    // before the failure is added; without it the failure could land on that request.
    ASSERT_TRUE(WaitUntil([&] { return simulator->StalledCount() == 1; }));
    ASSERT_TRUE(simulator->FailNext(DEFAULT_SET.authorize, 503, R"({"error":"down"})"));
    ASSERT_TRUE(simulator->ReleaseStalls());
    // The held request ends normally even though a failure rule now matches its path, and the
    // request after it is the one that takes the 503.
    EXPECT_EQ(seen.get().status, 200);
    EXPECT_EQ(Post(Studio(), DEFAULT_SET.authorize, body).status, 503);
}

// Approves through the web page a person would use instead of the admin port. The page must offer
// the code field and the user, and the form it submits must lead to that user's tokens.
TEST_F(PlatformSimTest, DevicesPageApprovesTheCodeForTheChosenUser) {
    const std::string devices = simulator->ServiceHost("devices", "acme.test");
    httplib::Result page = Client(devices)->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"user_code\""), std::string::npos);
    EXPECT_NE(page->body.find("value=\"eve\""), std::string::npos);

    Answer code = Post(Studio(), DEFAULT_SET.authorize, json{{"client_id", clientId}});
    std::string userCode = code.body.value("user_code", "");
    // A well-formed code that was not issued to this test, so the 404 is about an unknown code and
    // not about its shape.
    httplib::Params unknown = {{"user_code", "ZZZZ-0000"}, {"user", "eve"}};
    EXPECT_EQ(Client(devices)->Post("/approve", unknown)->status, 404);
    // A person may type the code in lower case.
    std::transform(userCode.begin(), userCode.end(), userCode.begin(), ::tolower);
    // Params are sent as form fields, as a browser submits them, unlike the JSON bodies used
    // elsewhere here.
    httplib::Params form = {{"user_code", userCode}, {"user", "eve"}};
    httplib::Result approved = Client(devices)->Post("/approve", form);
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->status, 200) << approved->body;

    Answer token =
        Post(Studio(), DEFAULT_SET.token, TokenRequest(code.body.value("device_code", "")));
    ASSERT_EQ(token.status, 200) << token.text;
    Answer profile = Get(Studio(), DEFAULT_SET.profile, token.body.value("access_token", ""));
    EXPECT_EQ(profile.body.value("handle", ""), "eve");
    // The key is present with a null value, unlike ben's profile, where it is missing; at() would
    // throw if it were absent, so the two cases cannot be confused.
    EXPECT_TRUE(profile.body.at("userType").is_null());
}

}  // namespace
