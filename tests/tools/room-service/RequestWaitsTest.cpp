#include "tools/room-service/RequestWaits.h"

#include <gtest/gtest.h>

#include <vector>

namespace roomservice {
namespace {

using std::chrono::milliseconds;

// Each case: how long the work may still take, and the waits of its tries (the work's clock
// moved on by each wait, as a try that timed out moves it).
TEST(RequestWaitsTest,
     TriesWaitAQuarterSecondFirstThenTwiceAsLongUpToFiveSecondsWithinTheDeadline) {
    struct Case {
        milliseconds budget;
        std::vector<milliseconds> waits;
    };
    const Case cases[] = {
        {milliseconds(20000),
         {milliseconds(250), milliseconds(500), milliseconds(1000), milliseconds(2000),
          milliseconds(4000), milliseconds(5000), milliseconds(5000), milliseconds(2250)}},
        {milliseconds(600), {milliseconds(250), milliseconds(350)}},
        {milliseconds(100), {milliseconds(100)}},
        {milliseconds(0), {}},
    };
    for (const Case& item : cases) {
        const auto start = RequestWaits::Clock::time_point() + std::chrono::hours(1);
        RequestWaits waits(start + item.budget);
        auto now = start;
        std::vector<milliseconds> seen;
        for (milliseconds wait = waits.Next(now); wait.count() > 0; wait = waits.Next(now)) {
            seen.push_back(wait);
            now += wait;
            ASSERT_LE(seen.size(), 20U);
        }
        EXPECT_EQ(seen, item.waits) << item.budget.count() << " ms";
    }
}

}  // namespace
}  // namespace roomservice
