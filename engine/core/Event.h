#pragma once

#include "engine/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Names one listener of an Event, for RemoveListener; empty when nothing was added.
struct ListenerId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const ListenerId&) const = default;
};

// Whether RemoveAllListeners drops a listener. Listeners that a scene or template binds are
// persistent and stay; listeners that code adds at run time are not.
enum class ListenerKind { Runtime, Persistent };

// A list of listeners called in the order they were added: a widget's click, value-changed or
// end-edit event, a room's joined event, a model's change event. A listener that throws is logged
// and the others still run. Listeners added during Invoke run from the next Invoke on; listeners
// removed during Invoke are not called again, not even later in the same Invoke.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // The name appears in the log line of a listener that throws ("RoomClient.joined").
    explicit Event(std::string name = "an event") : name(std::move(name)) {}
    // An event belongs to its owner; copying one would duplicate its listeners' effects.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    ListenerId AddListener(Listener listener, ListenerKind kind = ListenerKind::Runtime) {
        auto entry = std::make_shared<Entry>();
        entry->id = ++lastId;
        entry->listener = std::move(listener);
        entry->kind = kind;
        entries.push_back(entry);
        return ListenerId{entry->id};
    }

    // False when no listener has that id (already removed, or never added here).
    bool RemoveListener(ListenerId id) {
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const auto& entry) { return entry->id == id.value; });
        if (found == entries.end()) return false;
        (*found)->removed = true;
        entries.erase(found);
        return true;
    }

    // Drops every runtime listener; persistent (scene-bound) listeners stay.
    void RemoveAllListeners() {
        std::erase_if(entries, [](const auto& entry) {
            if (entry->kind == ListenerKind::Persistent) return false;
            entry->removed = true;
            return true;
        });
    }

    std::size_t ListenerCount() const { return entries.size(); }

    const std::string& Name() const { return name; }

    void Invoke(Args... args) const {
        // A snapshot, so that listeners may add and remove listeners while it runs.
        auto snapshot = entries;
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

    std::string name;
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t lastId = 0;
};

}  // namespace engine
