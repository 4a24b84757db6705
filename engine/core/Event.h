#pragma once

#include "engine/core/Log.h"
#include "engine/core/Subscription.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Whether RemoveAllListeners drops a listener. Listeners that a scene or template binds are
// persistent and stay; listeners that code adds at run time are not.
enum class ListenerKind { Runtime, Persistent };

// A list of listeners called in the order they were added: a widget's click, value-changed or
// end-edit event, a room's joined event, a model's change event. A listener that throws is logged
// and the others still run. Listeners added during Invoke run from the next Invoke on; listeners
// removed during Invoke are not called again, not even later in the same Invoke.
//
// AddListener binds a listener for the event's whole life (a button's own click handler, a
// listener that tests a Handle it captured); Subscribe gives a Subscription that removes the
// listener when its holder goes, for a listener that must end with someone else.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // The name appears in the log line of a listener that throws ("RoomClient.joined").
    explicit Event(std::string name = "an event")
        : listeners(std::make_shared<Listeners>()), name(std::move(name)) {}
    // An event belongs to its owner; copying one would duplicate its listeners' effects.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void AddListener(Listener listener, ListenerKind kind = ListenerKind::Runtime) {
        listeners->Add(std::move(listener), kind);
    }

    // The listener stays until the subscription is reset or goes, or the event goes.
    Subscription Subscribe(Listener listener) {
        const std::uint64_t id = listeners->Add(std::move(listener), ListenerKind::Runtime);
        return Subscription(listeners, id);
    }

    // Drops every runtime listener; persistent (scene-bound) listeners stay.
    void RemoveAllListeners() {
        std::erase_if(listeners->entries, [](const auto& entry) {
            if (entry->kind == ListenerKind::Persistent) return false;
            entry->removed = true;
            return true;
        });
    }

    std::size_t ListenerCount() const { return listeners->entries.size(); }

    const std::string& Name() const { return name; }

    void Invoke(Args... args) const {
        // A snapshot, so that listeners may add and remove listeners while it runs.
        auto snapshot = listeners->entries;
        for (const auto& entry : snapshot) {
            if (entry->removed) continue;
            try {
                entry->listener(args...);
            } catch (const std::exception& exception) {
                log::Error("Exception in a listener of " + name + ": " + exception.what());
            } catch (...) {
                log::Error("Exception in a listener of " + name);
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id = 0;
        Listener listener;
        ListenerKind kind = ListenerKind::Runtime;
        bool removed = false;
    };

    // Shared with the event's subscriptions, which hold it weakly: one that outlives the event
    // finds it gone.
    struct Listeners final : detail::ListenerRemover {
        std::vector<std::shared_ptr<Entry>> entries;
        std::uint64_t lastId = 0;

        std::uint64_t Add(Listener listener, ListenerKind kind) {
            auto entry = std::make_shared<Entry>();
            entry->id = ++lastId;
            entry->listener = std::move(listener);
            entry->kind = kind;
            entries.push_back(std::move(entry));
            return lastId;
        }

        void RemoveListener(std::uint64_t id) override {
            auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const auto& entry) { return entry->id == id; });
            if (found == entries.end()) return;
            (*found)->removed = true;
            entries.erase(found);
        }
    };

    std::shared_ptr<Listeners> listeners;
    std::string name;
};

}  // namespace engine
