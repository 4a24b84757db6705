#pragma once

#include <chrono>

namespace roomservice {

// How long each try of one JetStream request waits for its answer. A request made while an
// account's JetStream or a room's bucket is still being set up can go unanswered, so the first
// try waits briefly, each next one twice as long up to the longest wait, and none past the
// deadline of the work it belongs to.
class RequestWaits {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds FIRST{250};
    static constexpr std::chrono::milliseconds LONGEST{5000};

    explicit RequestWaits(Clock::time_point deadline) : deadline(deadline) {}

    // The next try's wait, counted from `now`; zero once the deadline has passed.
    std::chrono::milliseconds Next(Clock::time_point now = Clock::now());

private:
    Clock::time_point deadline;
    std::chrono::milliseconds next = FIRST;
};

}  // namespace roomservice
