#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/ColorBlock.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Forward.h"

namespace engine::ui {

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class Transition { None, ColorTint, SpriteSwap, Animation };

// Base of the controls a person operates (button, toggle, slider, scrollbar, input field,
// dropdown): the interactable flag, the state it shows (normal, highlighted, pressed, selected,
// disabled) and the pointer and selection handlers that pointer routing and automation call.
class Selectable : public Component {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic that the colour transition tints.
    Handle<Graphic> targetGraphic;

    virtual bool IsInteractable() const { return interactable; }
    SelectionState CurrentSelectionState() const;
    // The tint of the current state, as the colour transition applies it to the target graphic.
    Color TintColor() const;

    // What a pointer click on the control does (press a button, flip a toggle, open a dropdown).
    // Nothing happens, and the answer is false, when the control is not interactable or not
    // active and enabled.
    bool Click();
    // Makes this control the event system's selected object (without one, selects it alone).
    void Select();
    bool IsSelected() const { return selected; }
    bool IsPointerInside() const { return pointerInside; }

    // Handlers of pointer routing; derived controls add their behaviour.
    virtual void OnPointerEnter(const EventData& data);
    virtual void OnPointerExit(const EventData& data);
    virtual void OnPointerDown(const EventData& data);
    virtual void OnPointerUp(const EventData& data);
    virtual void OnPointerClick(const EventData& data);
    // Called by the event system when the selection moves to or away from this object.
    virtual void OnSelect(const EventData& data);
    virtual void OnDeselect(const EventData& data);
    virtual void OnSubmit(const EventData& data);
    virtual void OnCancel(const EventData& data);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnDisable() override;
    void RepointReferences(const CloneMap& map) override;
    EventData MakeEventData() const;

private:
    bool pointerInside = false;
    bool pointerDown = false;
    bool selected = false;
};

}  // namespace engine::ui
