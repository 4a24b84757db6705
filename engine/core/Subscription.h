#pragma once

#include <cstdint>
#include <memory>

namespace engine {

namespace detail {

// What a subscription needs of its event: removing one listener by its number.
class ListenerRemover {
public:
    virtual void RemoveListener(std::uint64_t id) = 0;

protected:
    ~ListenerRemover() = default;
};

}  // namespace detail

// One listener of an Event (engine/core/Event.h), removed when its holder lets it go: keep it as
// a member of the component whose callback it runs, and the listener goes with the component.
// Move-only; resetting it or letting it go after the event itself went does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ListenerRemover> event, std::uint64_t id);
    Subscription(Subscription&& other) noexcept;
    // Removes the listener held so far, then takes the other's.
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    // Removes the listener now; the subscription is then empty.
    void Reset();

private:
    std::weak_ptr<detail::ListenerRemover> event;
    std::uint64_t id = 0;
};

}  // namespace engine
