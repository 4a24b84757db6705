/*
 * Signs test headsets in and sends commands to the simulator's admin port. The first sign-in asks
 * for a device code, has the simulator approve it and trades it for an access token, which is kept
 * for later calls. Each call then writes the domain and token into the connection statics, which
 * the hub requests read.
 */
#include "tests/src/hub/HubSignIn.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/connection/StudioRequests.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpOperation.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Json.h"
#include "engine/platform/Settings.h"

#include <gtest/gtest.h>

namespace hub_test {

void SignIn(test_harness::HeadsetHarness& headset, test_support::PlatformSim& simulator) {
    // Kept for the whole test process, so only the first successful call talks to the platform. If
    // the exchange fails the string stays empty and the next call tries again.
    static std::string token;
    Communications::Connection::env = "acme.test";
    Communications::Connection::envType = "commercial";
    if (token.empty()) {
        auto code =
            headset.Value(StudioRequests::DeviceAuthorize("acme.test", "sim-sandbox-client"))
                .value_or(engine::net::HttpResponse{});
        auto codeJson = engine::net::ParseJson(code.text);
        // The approval has to come before the token request below, since a device code yields a
        // token only once the user has approved it.
        ASSERT_TRUE(codeJson && simulator.ApproveCode(codeJson->value("user_code", ""), "ada"));
        auto answer = headset
                          .Value(StudioRequests::DeviceToken("acme.test", "sim-sandbox-client",
                                                             codeJson->value("device_code", "")))
                          .value_or(engine::net::HttpResponse{});
        token = StudioRequests::ReadTokens(answer.text).value_or(TokenAnswer{}).access_token;
        ASSERT_FALSE(token.empty());
    }
    Communications::Connection::AccessToken = token;
}

bool AdminPost(test_support::PlatformSim& simulator, const std::string& path,
               const std::string& body) {
    // The admin port speaks plain http on loopback; the test's own client is allowed that.
    engine::net::HttpSettings settings = engine::platform::Settings::Current()->Http();
    // Changed on a local copy of the settings, so other clients keep their own rule.
    settings.allowPlainHttpToLoopback = true;
    engine::net::HttpClient client(settings);
    auto operation = client.Send(engine::net::HttpRequest::Post(
        "http://127.0.0.1:" + std::to_string(simulator.adminPort()) + path, body,
        "application/json"));
    // Blocks for up to ten seconds without running headset frames. A timeout and a refused request
    // both come back as false.
    if (!operation.Wait(std::chrono::seconds(10))) return false;
    return operation.Response().Succeeded();
}

}  // namespace hub_test
