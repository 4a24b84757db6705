#pragma once

#include "engine/core/Component.h"
#include "engine/xr/Forward.h"

#include <memory>
#include <vector>

namespace engine::xr {

// Keeps the app's input actions live: enables every action of its assets when enabled (and
// disables them when disabled), and once per frame, in its update, polls the current XR runtime
// and updates each enabled action, which raises its phase callbacks. Where it stands in the
// update order decides what a frame sees: the rig puts it after its own components, so their
// updates read the actions as the previous frame left them and a callback's switch (a ray turned
// on) is in place before anything else of the frame looks.
class InputActionManager : public Component {
public:
    std::vector<std::shared_ptr<InputActionAsset>> actionAssets;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};

}  // namespace engine::xr
