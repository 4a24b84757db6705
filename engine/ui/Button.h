#pragma once

#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

// A push button. Click() (from Selectable) runs onClick's listeners when the button is
// interactable and active and enabled, as a pointer click does.
class Button : public Selectable {
public:
    Event<> onClick;

    Button() = default;
    // The copy's click has no listeners.
    Button(const Button& other) : Selectable(other) {}

    void OnPointerClick(const EventData& data) override;
    void OnSubmit(const EventData& data) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }

private:
    void Press();
};

}  // namespace engine::ui
