#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/xr/XRNode.h"

#include <vector>

namespace engine::xr {

// Moves its object to the pose the current runtime reports for one node, in the space of the
// object's parent (the XR origin's camera offset). A node that is not tracked or not connected
// keeps its last pose.
class TrackedPoseDriver : public Component {
public:
    XRNode node = XRNode::Head;

    bool IsTracked() const;
    // Applies the pose now; Update does it each frame.
    void ApplyPose();

    // The enabled drivers on active objects of `world`, in the order they became so, so that
    // followers of a rig find its drivers without walking the scene.
    static const std::vector<TrackedPoseDriver*>& Live(const World& world);

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { ApplyPose(); }
};

}  // namespace engine::xr
