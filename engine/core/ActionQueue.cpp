#include "engine/core/ActionQueue.h"

#include "engine/core/Log.h"

namespace engine {

void ActionQueue::Post(std::function<void()> action) {
    std::lock_guard lock(mutex);
    actions.push_back(std::move(action));
}

std::size_t ActionQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        // The lock is not held while the actions run, so they may post freely.
        std::lock_guard lock(mutex);
        batch.swap(actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& exception) {
            log::Error(std::string("Exception in queued action: ") + exception.what());
        }
    }
    return batch.size();
}

bool ActionQueue::Empty() const {
    std::lock_guard lock(mutex);
    return actions.empty();
}

}  // namespace engine
