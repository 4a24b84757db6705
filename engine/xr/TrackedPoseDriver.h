#pragma once

#include "engine/core/Component.h"
#include "engine/xr/XRNode.h"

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

    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override { ApplyPose(); }
    void Update() override { ApplyPose(); }
};

}  // namespace engine::xr
