#pragma once

#include "engine/xr/PassthroughRuntime.h"

#include <map>

namespace engine::xr {

// The passthrough of the simulated headset: it has no camera, so it keeps the layers and the
// feed state it was asked for, for scene dumps and tests to read.
class SimulatedPassthroughRuntime final : public PassthroughRuntime {
public:
    struct Layer {
        PassthroughLayerType type = PassthroughLayerType::Underlay;
        float opacity = 1.0f;
        int compositionDepth = 0;
    };

    Result<int> CreatePassthroughLayer(PassthroughLayerType type, float opacity,
                                       int compositionDepth) override;
    bool DestroyPassthroughLayer(int id) override;
    void SetCameraFeed(bool on) override { cameraFeed = on; }
    bool CameraFeedOn() const override { return cameraFeed; }

    // The live layers by id.
    const std::map<int, Layer>& Layers() const { return layers; }

    void DescribeState(nlohmann::json& state) const override;

private:
    std::map<int, Layer> layers;
    int lastId = 0;
    bool cameraFeed = false;
};

}  // namespace engine::xr
