// A request belongs to the component whose routine awaits it: the owner's end aborts it, and a
// latest-wins slot applies only the newest answer, against the local platform's real https.

#include "tests/harness/HeadsetHarness.h"
#include "tests/src/hub/HubSignIn.h"

#include "src/hub/requests/HubRequests.h"

#include "engine/core/Component.h"
#include "engine/core/LatestWins.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using test_harness::HeadsetHarness;
using test_harness::SharedSimulator;
using ::testing::ElementsAre;

constexpr const char* DETAILS = "/orvel2-api/listings/details/";

// Fetches listing details and notes which answers it applied.
class DetailsFetcher : public engine::Component {
public:
    std::vector<std::string>* applied = nullptr;
    engine::LatestWins fetch;

    engine::Routine<> Fetch(std::string listingId) {
        engine::net::HttpResponse answer =
            co_await HubRequests::Send(HubRequests::ListingDetailsUrl(listingId));
        applied->push_back(listingId + (answer.Succeeded() ? "" : " failed"));
    }
};

// Throws from its first update, as a faulty component would.
class Thrower : public engine::Component {
protected:
    void Update() override { throw std::runtime_error("broken update"); }
};

class OwnedRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        hub_test::SignIn(headset, simulator);
        simulator.ClearFaults();
        simulator.ClearRequests();
        fetcher = &headset.World().CreateObject("Fetcher").AddComponent<DetailsFetcher>();
        fetcher->applied = &applied;
    }
    void TearDown() override { simulator.ClearFaults(); }

    test_support::PlatformSim& simulator = SharedSimulator();
    HeadsetHarness headset{simulator};
    DetailsFetcher* fetcher = nullptr;
    std::vector<std::string> applied;
};

TEST_F(OwnedRequestTest, DestroyingTheOwnerClosesTheConnectionAndAppliesNothing) {
    ASSERT_TRUE(simulator.StallNextUntilReleased(DETAILS));
    int abandonedBefore = simulator.AbandonedCount();
    fetcher->StartRoutine(fetcher->Fetch("L-1001"));
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));

    headset.World().Destroy(fetcher->Owner());
    // The platform sees the client close the stalled request's connection.
    ASSERT_TRUE(
        headset.RunUntil([&] { return simulator.AbandonedCount() == abandonedBefore + 1; }));
    ASSERT_TRUE(simulator.ReleaseStalls());
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(headset.Log().Contains("exception"));
    EXPECT_EQ(headset.World().GetScheduler().Count(), 0u);
}

TEST_F(OwnedRequestTest, LatestWinsAppliesOnlyTheNewerAnswerWhenTheOlderArrivesLast) {
    // A stalls at the platform; B answers at once; then A is released.
    ASSERT_TRUE(simulator.StallNextUntilReleased(std::string(DETAILS) + "L-1001"));
    int abandoned = simulator.AbandonedCount();
    fetcher->fetch.Start(*fetcher, fetcher->Fetch("L-1001"));
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.StalledCount() == 1; }));
    fetcher->fetch.Start(*fetcher, fetcher->Fetch("L-1002"));
    ASSERT_TRUE(headset.RunUntil([&] { return !applied.empty(); }));
    // B's start gave A's request up: A's answer can no longer arrive.
    ASSERT_TRUE(headset.RunUntil([&] { return simulator.AbandonedCount() == abandoned + 1; }));
    ASSERT_TRUE(simulator.ReleaseStalls());
    EXPECT_THAT(applied, ElementsAre("L-1002"));
    EXPECT_FALSE(headset.Log().Contains("exception"));
}

TEST_F(OwnedRequestTest, AHeadsetFailsItsTestWhenTheFrameLoopLoggedAnUnexpectedException) {
    headset.ExpectException("broken update");  // every headset of the process sees the log
    auto runThrower = [&](bool expect) {
        HeadsetHarness other{simulator};
        if (expect) other.ExpectException("broken update");
        other.World().CreateObject("Thrower").AddComponent<Thrower>();
        int frames = 0;
        other.RunUntil([&] { return ++frames > 2; });
        other.Log().Clear();  // clearing the test's capture hides nothing
    };
    EXPECT_NONFATAL_FAILURE(runThrower(false), "the frame loop logged an exception");
    runThrower(true);
}

}  // namespace
