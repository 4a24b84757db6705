/*
 * Keeps one listener list per event type and runs a list when that event is invoked. Lists come
 * into being on the first Get, which both AddListener forms use. Has, Invoke and DescribeState
 * only look lists up, so asking about a type leaves the map as it was.
 */
#include "engine/ui/EventTrigger.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

EventTrigger::Entry& EventTrigger::Get(EventTriggerType type) {
    // A new key starts with a null pointer, which is filled before the entry is handed out. The
    // lookups below rely on this and do not test for null.
    auto& entry = entries[type];
    if (!entry) entry = std::make_unique<Entry>();
    return *entry;
}

bool EventTrigger::Has(EventTriggerType type) const {
    auto found = entries.find(type);
    return found != entries.end() && found->second->ListenerCount() > 0;
}

void EventTrigger::AddListener(EventTriggerType type, std::function<void()> listener,
                               ListenerKind kind) {
    // Wraps the listener in one that ignores the event data, so both forms share one list.
    Get(type).AddListener([listener = std::move(listener)](const EventData&) { listener(); }, kind);
}

void EventTrigger::AddListener(EventTriggerType type,
                               std::function<void(const EventData&)> listener, ListenerKind kind) {
    Get(type).AddListener(std::move(listener), kind);
}

// The result tells whether the trigger could react, not whether a listener ran: an active trigger
// with no listeners for the type also returns true.
bool EventTrigger::Invoke(EventTriggerType type, const EventData& data) {
    if (!IsActiveAndEnabled()) return false;
    auto found = entries.find(type);
    if (found == entries.end()) return true;
    // The caller's data is const, so a copy gets the missing target. A target that was already set
    // is kept.
    EventData sent = data;
    if (!sent.target) sent.target = &Owner();
    found->second->Invoke(sent);
    return true;
}

const char* EventTrigger::TypeName(EventTriggerType type) {
    switch (type) {
        case EventTriggerType::PointerEnter:
            return "PointerEnter";
        case EventTriggerType::PointerExit:
            return "PointerExit";
        case EventTriggerType::PointerDown:
            return "PointerDown";
        case EventTriggerType::PointerUp:
            return "PointerUp";
        case EventTriggerType::PointerClick:
            return "PointerClick";
        case EventTriggerType::Drag:
            return "Drag";
        case EventTriggerType::Drop:
            return "Drop";
        case EventTriggerType::Scroll:
            return "Scroll";
        case EventTriggerType::UpdateSelected:
            return "UpdateSelected";
        case EventTriggerType::Select:
            return "Select";
        case EventTriggerType::Deselect:
            return "Deselect";
        case EventTriggerType::Move:
            return "Move";
        case EventTriggerType::InitializePotentialDrag:
            return "InitializePotentialDrag";
        case EventTriggerType::BeginDrag:
            return "BeginDrag";
        case EventTriggerType::EndDrag:
            return "EndDrag";
        case EventTriggerType::Submit:
            return "Submit";
        case EventTriggerType::Cancel:
            return "Cancel";
    }
    return "Unknown";
}

void EventTrigger::DescribeState(nlohmann::json& state) const {
    nlohmann::json types = nlohmann::json::array();
    for (const auto& [type, entry] : entries) {
        // A list that Get made but nobody joined is left out, in line with Has.
        if (entry->ListenerCount() > 0) types.push_back(TypeName(type));
    }
    state["events"] = std::move(types);
}

}  // namespace engine::ui
