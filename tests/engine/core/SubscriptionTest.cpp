/*
 * Checks that a subscription object owns one listener of an event and removes it when it is reset,
 * overwritten or destroyed. Ownership follows a move, and an empty subscription does nothing.
 * Listeners added directly to the event have no such holder and stay until the event removes them.
 */
#include "engine/core/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

TEST(SubscriptionTest, TheListenerGoesWithItsHolder) {
    Event<int> event;
    std::vector<int> heard;
    {
        Subscription subscription = event.Subscribe([&](int value) { heard.push_back(value); });
        event.Invoke(1);
        EXPECT_EQ(event.ListenerCount(), 1u);
    }
    event.Invoke(2);
    EXPECT_THAT(heard, ElementsAre(1));
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(SubscriptionTest, MovingKeepsOneListenerAndAssigningDropsTheOldOne) {
    Event<> event;
    std::vector<std::string> heard;
    Subscription first = event.Subscribe([&] { heard.push_back("first"); });
    Subscription moved = std::move(first);
    first.Reset();  // moved from: holds nothing, removes nothing
    event.Invoke();
    EXPECT_THAT(heard, ElementsAre("first"));

    // The new listener is added first; the assignment then releases the one held before. "first"
    // is therefore heard once in total and the count stays at one.
    moved = event.Subscribe([&] { heard.push_back("second"); });
    event.Invoke();
    EXPECT_THAT(heard, ElementsAre("first", "second"));
    EXPECT_EQ(event.ListenerCount(), 1u);

    std::vector<Subscription> many;
    for (int index = 0; index < 8; ++index) many.push_back(event.Subscribe([] {}));
    // Eight in the vector plus the one still held by moved.
    EXPECT_EQ(event.ListenerCount(), 9u) << "a growing vector moves its subscriptions";
    many.clear();
    EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(SubscriptionTest, OutlivingItsEventIsSafe) {
    // Both are declared outside the block, so they still hold their subscriptions after the event
    // is destroyed. One is then reset and the other overwritten, covering both ways of letting go.
    Subscription kept;
    Subscription reset;
    {
        auto event = std::make_unique<Event<>>();
        kept = event->Subscribe([] {});
        reset = event->Subscribe([] {});
    }
    reset.Reset();
    kept = Subscription();  // dropping it now touches nothing
}

TEST(SubscriptionTest, ResettingLeavesOtherListenersOfTheEventAlone) {
    Event<> event;
    std::vector<std::string> heard;
    event.AddListener([&] { heard.push_back("bound"); });
    Subscription a = event.Subscribe([&] { heard.push_back("a"); });
    Subscription b = event.Subscribe([&] { heard.push_back("b"); });
    a.Reset();
    // The first call emptied it, so repeating it must not remove a neighbour's listener.
    a.Reset();
    event.Invoke();
    EXPECT_THAT(heard, ElementsAre("bound", "b"));
    event.RemoveAllListeners();
    b.Reset();  // already removed by the event
    EXPECT_EQ(event.ListenerCount(), 0u);
}

}  // namespace
}  // namespace engine
