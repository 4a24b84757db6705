#pragma once

#include "engine/xr/PassthroughRuntime.h"

#include <map>
#include <memory>

namespace engine::xr {

// The passthrough of the simulated headset: it has no camera, so it keeps the layers and the
// feed state it was asked for, for scene dumps and tests to read, and shows a test picture of
// colour bars as the room (BAR_COLORS, left to right, each an eighth of the width).
class SimulatedPassthroughRuntime final : public PassthroughRuntime {
public:
    static constexpr int BAR_COUNT = 8;
    // White, yellow, cyan, green, magenta, red, blue, black, as RGB bytes.
    static constexpr unsigned char BAR_COLORS[BAR_COUNT][3] = {
        {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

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
    float UnderlayOpacity() const override;
    std::shared_ptr<av::Texture> RoomPicture() const override;

    // The live layers by id.
    const std::map<int, Layer>& Layers() const { return layers; }

    void DescribeState(nlohmann::json& state) const override;

private:
    std::map<int, Layer> layers;
    int lastId = 0;
    bool cameraFeed = false;
    mutable std::shared_ptr<av::Texture> bars;  // made when first asked for
};

}  // namespace engine::xr
