#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::realtime {

// Names one handler of an event, for Unsubscribe; empty when nothing was subscribed.
struct SubscriptionId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const SubscriptionId&) const = default;
};

namespace detail {
// Logs a handler's failure at error level, as an exception of the named event.
void LogHandlerFailure(std::string_view eventName, const std::exception_ptr& error) noexcept;
std::uint64_t NextSubscriptionId();
}  // namespace detail

// An event with handlers called in subscription order on the main thread. Handlers are
// isolated from each other: one that throws is logged and the others still run.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    explicit Event(std::string name = "event") : name(std::move(name)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    SubscriptionId Subscribe(Handler handler) {
        SubscriptionId id{detail::NextSubscriptionId()};
        handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }
    // Removes the handler; one removed while the event runs is not called for that run.
    void Unsubscribe(SubscriptionId id) {
        std::erase_if(handlers, [id](const Entry& entry) { return entry.id == id; });
    }
    void Clear() { handlers.clear(); }
    std::size_t Count() const { return handlers.size(); }
    const std::string& Name() const { return name; }

    // Calls every handler subscribed before this call. A handler added meanwhile waits for
    // the next call.
    void Invoke(Args... args) const {
        std::vector<Entry> snapshot = handlers;
        for (const Entry& entry : snapshot) {
            if (!IsSubscribed(entry.id)) continue;
            try {
                (*entry.handler)(args...);
            } catch (...) {
                detail::LogHandlerFailure(name, std::current_exception());
            }
        }
    }

private:
    struct Entry {
        SubscriptionId id;
        std::shared_ptr<Handler> handler;
    };

    bool IsSubscribed(SubscriptionId id) const {
        for (const Entry& entry : handlers) {
            if (entry.id == id) return true;
        }
        return false;
    }

    std::string name;
    std::vector<Entry> handlers;
};

}  // namespace engine::realtime
