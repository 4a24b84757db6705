#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

// An on/off control, optionally one of a toggle group. Its check-mark graphic is enabled while
// it is on. A click (Click()) flips it; in a group that does not allow switching off, the toggle
// that is on stays on and reports on again.
class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    // The check mark; enabled exactly while the toggle is on.
    Handle<Graphic> graphic;

    Toggle() = default;
    // The copy's value change has no listeners; it joins the group when it is enabled.
    Toggle(const Toggle& other)
        : Selectable(other), graphic(other.graphic), isOn(other.isOn), group(other.group) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Toggle>(*this); }

    bool IsOn() const { return isOn; }
    // Sets the value and reports it; within an active group, turning on turns the others off.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    ToggleGroup* Group() const;
    // Joins `newGroup` (none: leaves its group); a toggle that is on turns the others off.
    void SetGroup(ToggleGroup* newGroup);

    void OnPointerClick(const EventData& data) override;
    void OnSubmit(const EventData& data) override;
    void DescribeState(nlohmann::json& state) const override;

protected:
    void RepointReferences(const CloneMap& map) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(bool value, Notify notify);
    void Flip();
    void UpdateGraphic();
    void JoinGroup(ToggleGroup* newGroup, bool remember);

    bool isOn = false;
    Handle<ToggleGroup> group;
};

}  // namespace engine::ui
