// The handoff test harness against the local platform: the handoff start for the test app, the
// search 5 s later, and where the bearer token may go.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/signin/connection/Communications.h"
#include "src/signin/launcher/TestHandoff.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;

constexpr const char* HANDOFF = "/orvel2-api/device/handoff/start";
constexpr const char* SEARCH = "/orvel2-api/listings/search";

class TestHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub_test::SignIn(headset, simulator);
        simulator.ClearFaults();
        // Cleared after the sign-in, so that its own requests are not counted among those the
        // tests look for.
        simulator.ClearRequests();
    }

    // Gives the matching requests in the order the simulator lists them; a request without a path
    // matches nothing, because its path reads as empty.
    std::vector<nlohmann::json> RequestsTo(const std::string& path) {
        std::vector<nlohmann::json> found;
        for (const auto& request : simulator.Requests()) {
            if (request.value("path", "") == path) found.push_back(request);
        }
        return found;
    }

    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
};

TEST_F(TestHandoffTest, StartsTheTestHandoffAndSearchesFiveSecondsLater) {
    headset.World().CreateObject("TestHandoff").AddComponent<TestHandoff>();
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.Log().Contains("The test handoff start succeeded"); }));
    double handoffTime = headset.World().Time().time;
    EXPECT_TRUE(headset.Log().Contains(
        "REQUEST: https://studio.acme.test/orvel2-api/device/handoff/start?appId=1439"));
    auto handoffs = RequestsTo(HANDOFF);
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(handoffs[0]["query"], "appId=1439");
    EXPECT_EQ(handoffs[0]["headers"]["Authorization"],
              "Bearer " + Communications::Connection::AccessToken);
    // Checked before any more frames run, to show that the search did not go out together with the
    // handoff.
    EXPECT_TRUE(RequestsTo(SEARCH).empty());

    ASSERT_TRUE(
        headset.RunUntil([&] { return RequestsTo(SEARCH).size() == 1; }, std::chrono::seconds(20)));
    // The baseline is read once the success line has been seen, which may be a little after the
    // delay began, so the bound is 4.5 rather than the full 5 s.
    EXPECT_GE(headset.World().Time().time - handoffTime, 4.5);
    auto search = RequestsTo(SEARCH)[0];
    // This compares the raw query string, so the order of parameters, the %20 for a space and the
    // empty searchTerm and filterText all count.
    EXPECT_EQ(search["query"],
              "kelbOriginId=1&includeOrganizations=true&includeTags=true&searchTerm=&filterText=&"
              "page=1&limit=16&sort=chronological%20desc&showSandboxListings=false");
    ASSERT_TRUE(headset.RunUntil(
        [&] { return headset.Log().Contains("\"listings\":[", engine::LogLevel::Info); }));
    // The handoff answer's code stays out of the log.
    EXPECT_FALSE(headset.Log().Contains("\"code\""));
}

TEST_F(TestHandoffTest, TheTokenGoesOnlyToTheSignedInEnvironment) {
    std::string other;
    // Which other environment is taken does not matter; the loop ends with the last one that is
    // not signed in to.
    for (const std::string& domain : simulator.environments()) {
        if (domain != Communications::Connection::env) other = domain;
    }
    ASSERT_FALSE(other.empty()) << "the local platform serves a second environment";
    auto& harness = headset.World().CreateObject("TestHandoff").AddComponent<TestHandoff>();
    // Must be set before RunUntil runs frames, since the handoff request goes out during them.
    harness.testDomain = other;
    ASSERT_TRUE(headset.RunUntil([&] { return !RequestsTo(HANDOFF).empty(); }));
    auto handoff = RequestsTo(HANDOFF)[0];
    EXPECT_EQ(handoff["host"], "studio." + other);
    // The request is still sent to the other environment, but without the bearer token of the
    // signed-in one.
    EXPECT_FALSE(handoff["headers"].contains("Authorization"));
    // Without a token the start ends in an HTTP error, and waiting for its log line shows that the
    // answer was handled.
    ASSERT_TRUE(headset.RunUntil([&] { return headset.Log().Contains(": HTTP Error: "); }));
}

}  // namespace
