#pragma once

#include "engine/core/Component.h"

namespace engine::xr {

// The switchable camera feed: while this component is active and enabled the current
// passthrough backend's feed is on, otherwise off. Without a backend it switches nothing.
class CameraFeedManager : public Component {
public:
    void DescribeState(nlohmann::json& state) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::xr
