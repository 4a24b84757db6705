/*
 * Checks what Event promises when its listeners misbehave or change the list while it is being
 * invoked. Listeners run in the order they were added, and each test records that order or a count
 * and compares it after Invoke returns. Subscriptions are declared after their event, so they are
 * destroyed before it.
 */
#include "engine/core/Log.h"
#include "engine/ui/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
    LogCapture capture;
    Event<int> event;
    std::vector<std::string> calls;
    event.AddListener([&](int value) { calls.push_back("first " + std::to_string(value)); });
    event.AddListener([](int) { throw std::runtime_error("listener broke"); });
    // An int is no std::exception, so a handler for that type alone would let this one out of
    // Invoke.
    event.AddListener([](int) { throw 42; });
    event.AddListener([&](int value) { calls.push_back("last " + std::to_string(value)); });

    event.Invoke(7);

    EXPECT_THAT(calls, ElementsAre("first 7", "last 7"));
    EXPECT_TRUE(capture.Contains("listener broke", LogLevel::Error));
    EXPECT_EQ(capture.Entries().size(), 2u);
}

TEST(EventTest, ListenersChangedDuringInvokeTakeEffectSafely) {
    Event<> event;
    std::vector<std::string> calls;
    Subscription second;
    event.AddListener([&] {
        calls.push_back("first");
        // Removing a later listener stops it in this very call; adding one waits for the next.
        second.Reset();
        event.AddListener([&] { calls.push_back("added"); });
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    Subscription self;
    // The listener captures self by reference, because the subscription is assigned only once
    // Subscribe has returned.
    self = event.Subscribe([&] {
        calls.push_back("removes itself");
        self.Reset();
    });

    event.Invoke();
    EXPECT_THAT(calls, ElementsAre("first", "removes itself"));
    calls.clear();
    event.Invoke();
    // The first listener adds another one in this call as well, but that waits too, so "added"
    // appears once.
    EXPECT_THAT(calls, ElementsAre("first", "added"));
}

TEST(EventTest, RemoveAllListenersKeepsPersistentOnes) {
    Event<> event;
    int runtime = 0, persistent = 0;
    event.AddListener([&] { ++runtime; });
    event.AddListener([&] { ++persistent; }, ListenerKind::Persistent);
    event.RemoveAllListeners();
    event.Invoke();
    EXPECT_EQ(runtime, 0);
    EXPECT_EQ(persistent, 1);
    EXPECT_EQ(event.ListenerCount(), 1u);
}

}  // namespace
}  // namespace engine::ui
