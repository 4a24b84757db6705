// The platform's room service issuing members on a real nats-server: headsets that sign in at
// the same moment on a fresh server each get a client id of their own.
#include "NatsServerProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace engine::realtime::testing {
namespace {

TEST(RoomIssueTest, MembersIssuedAtOnceOnAFreshServerGetDistinctIds) {
    // A fresh server each round, as the first sign-ins of a day meet one: the counter is made by
    // one of the issues under way while the others read it.
    constexpr int ROUNDS = 30;
    constexpr int AT_ONCE = 6;
    for (int round = 0; round < ROUNDS; ++round) {
        NatsServerProcess server;
        ASSERT_TRUE(server.Start());
        const std::optional<roomservice::RoomService> service =
            LoadRoomService(server.CredentialsFile());
        ASSERT_TRUE(service);
        std::vector<int> ids(AT_ONCE, -1);
        std::vector<std::thread> issues;
        for (int index = 0; index < AT_ONCE; ++index) {
            issues.emplace_back([&, index] {
                const auto member = IssueMember(service, "acme.test", "no room service");
                if (member) ids[index] = member->clientID;
            });
        }
        for (std::thread& issue : issues) issue.join();
        const std::set<int> distinct(ids.begin(), ids.end());
        ASSERT_EQ(distinct.size(), ids.size()) << "round " << round << ": one id went twice";
        EXPECT_EQ(*distinct.begin(), 0);
        EXPECT_EQ(*distinct.rbegin(), AT_ONCE - 1);
    }
}

}  // namespace
}  // namespace engine::realtime::testing
