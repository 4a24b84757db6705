/*
 * Hands out waits that double up to a cap, each cut to the time left.
 */
#include "tools/room-service/RequestWaits.h"

#include <algorithm>

namespace roomservice {

std::chrono::milliseconds RequestWaits::Next(Clock::time_point now) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left <= std::chrono::milliseconds::zero()) return std::chrono::milliseconds::zero();
    const std::chrono::milliseconds wait = std::min(next, left);
    // Doubles even when the deadline cut the wait: 250, 500, 1000, 2000, 4000, then 5000.
    next = std::min(next * 2, LONGEST);
    return wait;
}

}  // namespace roomservice
