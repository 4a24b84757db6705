#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Actions posted from any thread and run on the main thread, first in, first out, when the owner
// drains the queue once a frame. An action may post to its own queue; what it posts runs at the
// next drain, so a drain always ends.
class ActionQueue {
public:
    void Post(std::function<void()> action);
    // Runs what was posted before this call; returns how many actions ran.
    std::size_t Drain();
    bool Empty() const;

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> actions;
};

}  // namespace engine
