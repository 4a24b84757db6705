#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Event.h"
#include "engine/ui/Forward.h"

#include <vector>

namespace engine::ui {

// Keeps at most one of its enabled toggles on; with allowSwitchOff false, exactly one once the
// group has started (the first toggle is turned on when none is).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // Turns every other toggle of the group off (`notify`: reporting their change).
    void NotifyToggleOn(Toggle& toggle, Notify notify = Notify::Yes);
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    bool AnyTogglesOn() const;
    // The registered toggles that are on, in registration order.
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    std::vector<Toggle*> Toggles() const;
    void SetAllTogglesOff(Notify notify = Notify::Yes);
    // One toggle on when switching off is not allowed; never more than one.
    void EnsureValidState();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Start() override { EnsureValidState(); }

private:
    std::vector<Handle<Toggle>> toggles;
};

}  // namespace engine::ui
