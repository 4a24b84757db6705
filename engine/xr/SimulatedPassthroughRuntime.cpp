#include "engine/xr/SimulatedPassthroughRuntime.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace engine::xr {

Result<int> SimulatedPassthroughRuntime::CreatePassthroughLayer(PassthroughLayerType type,
                                                                float opacity,
                                                                int compositionDepth) {
    // A real compositor refuses these too; the simulation should not be kinder than a headset.
    if (!std::isfinite(opacity) || opacity < 0.0f || opacity > 1.0f)
        return Failure("The passthrough layer's opacity must lie within 0 and 1");
    // Ids are never reused, so a stale id cannot end a newer layer.
    int id = ++lastId;
    layers.emplace(id, Layer{type, opacity, compositionDepth});
    return id;
}

bool SimulatedPassthroughRuntime::DestroyPassthroughLayer(int id) {
    return layers.erase(id) > 0;
}

void SimulatedPassthroughRuntime::DescribeState(nlohmann::json& state) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, layer] : layers) {
        list.push_back(
            {{"id", id},
             {"type", layer.type == PassthroughLayerType::Underlay ? "underlay" : "overlay"},
             {"opacity", layer.opacity},
             {"compositionDepth", layer.compositionDepth}});
    }
    state["layers"] = std::move(list);
    state["cameraFeed"] = cameraFeed;
}

}  // namespace engine::xr
