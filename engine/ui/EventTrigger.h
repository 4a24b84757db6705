#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventData.h"

#include <functional>
#include <map>
#include <memory>

namespace engine::ui {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    Drop,
    Scroll,
    UpdateSelected,
    Select,
    Deselect,
    Move,
    InitializePotentialDrag,
    BeginDrag,
    EndDrag,
    Submit,
    Cancel,
};

// Runs listeners for pointer and selection events of its object (a badge's hover tip, a
// module's hover look). Pointer routing and the event system call Invoke; so may automation.
class EventTrigger : public Component {
public:
    using Entry = Event<const EventData&>;

    EventTrigger() = default;
    // The copy has no listeners.
    EventTrigger(const EventTrigger& other) : Component(other) {}
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<EventTrigger>(*this);
    }

    // The listeners of one event type; made on first use.
    Entry& Get(EventTriggerType type);
    bool Has(EventTriggerType type) const;
    void AddListener(EventTriggerType type, std::function<void()> listener,
                     ListenerKind kind = ListenerKind::Runtime);
    void AddListener(EventTriggerType type, std::function<void(const EventData&)> listener,
                     ListenerKind kind = ListenerKind::Runtime);

    // Runs the listeners of `type`; false (and nothing runs) while the trigger is not active
    // and enabled.
    bool Invoke(EventTriggerType type, const EventData& data = {});

    static const char* TypeName(EventTriggerType type);
    void DescribeState(nlohmann::json& state) const override;

private:
    std::map<EventTriggerType, std::unique_ptr<Entry>> entries;
};

}  // namespace engine::ui
