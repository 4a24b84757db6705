/*
 * Ties a listener's registration to its holder's lifetime: a reset removes the listener only if
 * the weak pointer to the event can still be locked, and a move leaves the source without a
 * number.
 */
#include "engine/core/Subscription.h"

#include <utility>

namespace engine {

Subscription::Subscription(std::weak_ptr<detail::ListenerRemover> event, std::uint64_t id)
    : event(std::move(event)), id(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : event(std::move(other.event)), id(std::exchange(other.id, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Reset();
        event = std::move(other.event);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

Subscription::~Subscription() {
    Reset();
}

void Subscription::Reset() {
    if (auto alive = event.lock()) alive->RemoveListener(id);
    event.reset();
    id = 0;
}

}  // namespace engine
