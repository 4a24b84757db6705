// The platform's room service issuing members on a real nats-server: headsets that sign in at
// the same moment on a fresh server each get a credential and a client id of their own.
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

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(RoomIssueTest, IssuesAtOnceOnAFreshServerSetItsAccountUpOnceAndAllSucceed) {
    // The server sets an account up at its first user's connection, and again for each one that
    // comes before that is done, each time dropping the account's JetStream state for one read
    // back from its store: a bucket or a counter write made meanwhile is lost, an issue fails
    // ("the room's bucket cannot be bound: Not Found") and its headset stays out of the room. A
    // fresh server each round, whose account nobody has used yet, and sixteen sign-ins at once
    // through the platform's one service.
    constexpr int ROUNDS = 20;
    constexpr int AT_ONCE = 16;
    for (int round = 0; round < ROUNDS; ++round) {
        NatsServerProcess server({"acme.test"}, NatsServerProcess::Logging::Debug);
        ASSERT_TRUE(server.Start());
        const std::optional<roomservice::RoomService> service =
            LoadRoomService(server.CredentialsFile());
        ASSERT_TRUE(service);
        std::vector<int> ids(AT_ONCE, -1);
        std::vector<std::string> errors(AT_ONCE);
        std::vector<std::thread> issues;
        for (int index = 0; index < AT_ONCE; ++index) {
            issues.emplace_back([&, index] {
                std::string error;
                const auto member = service->Issue("acme.test", error);
                if (member) ids[index] = member->clientID;
                errors[index] = error;
            });
        }
        for (std::thread& issue : issues) issue.join();
        for (int index = 0; index < AT_ONCE; ++index) {
            ASSERT_GE(ids[index], 0) << "round " << round << ": " << errors[index];
        }
        const std::set<int> distinct(ids.begin(), ids.end());
        ASSERT_EQ(distinct.size(), ids.size()) << "round " << round << ": one id went twice";
        EXPECT_EQ(*distinct.rbegin(), AT_ONCE - 1);
        const std::string log = server.Log();
        ASSERT_EQ(Occurrences(log, "Enabled JetStream for account"), 1U)
            << "round " << round << ": the account was set up more than once";
        EXPECT_EQ(Occurrences(log, "Error configuring jetstream"), 0U) << "round " << round;
    }
}

}  // namespace
}  // namespace engine::realtime::testing
