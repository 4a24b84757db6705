#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace engine::xr {

class InputActionAsset;

// Keeps the app's input actions live: enables every action of its assets when enabled (and
// disables them when disabled), and once per frame, after the frame's updates, polls the current
// XR runtime and updates each enabled action, which raises its phase callbacks. Input given
// during a frame (automation, a device) is thus seen by the callbacks at the end of that frame
// and by readers in the next frame's updates.
class InputActionManager : public Component {
public:
    std::vector<std::shared_ptr<InputActionAsset>> actionAssets;

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
};

}  // namespace engine::xr
