/*
 * Keeps the requested layers in a map ordered by id and answers questions about them from that map
 * alone. Creating a layer adds an entry, destroying it erases the entry, and both the underlay
 * opacity and the scene dump are worked out from the entries present at the time of the call. The
 * room picture does not depend on the layers: it is built from the colour table on first request
 * and shared afterwards.
 */
#include "engine/xr/SimulatedPassthroughRuntime.h"

#include "engine/av/Texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine::xr {

// NaN would pass both range comparisons, so the finite test has to stand beside them. A refusal
// returns before the counter moves and uses up no id.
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

// Takes the maximum, not a sum: underlays at 0.3 and 0.8 give 0.8, and overlays are passed over.
float SimulatedPassthroughRuntime::UnderlayOpacity() const {
    float opacity = 0.0f;
    for (const auto& [id, layer] : layers) {
        if (layer.type == PassthroughLayerType::Underlay)
            opacity = std::max(opacity, layer.opacity);
    }
    return opacity;
}

std::shared_ptr<av::Texture> SimulatedPassthroughRuntime::RoomPicture() const {
    if (bars) return bars;
    // Bars of 16 pixels, so that filtering blurs only their edges.
    constexpr int BAR_WIDTH = 16, HEIGHT = 8;
    const int width = BAR_COUNT * BAR_WIDTH;
    // Four bytes per pixel in tightly packed rows, 128 * 8 * 4 = 4096 in all. Pixel x = 20, y = 1
    // starts at byte (128 + 20) * 4 = 592, and 20 / 16 = 1 picks the second bar.
    std::vector<std::uint8_t> pixels(std::size_t(width) * HEIGHT * 4);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &pixels[(std::size_t(y) * width + std::size_t(x)) * 4];
            const unsigned char* color = BAR_COLORS[x / BAR_WIDTH];
            pixel[0] = color[0];
            pixel[1] = color[1];
            pixel[2] = color[2];
            pixel[3] = 255;
        }
    }
    bars = std::make_shared<av::Texture>(width, HEIGHT);
    bars->SetPixels(width, HEIGHT, std::move(pixels));
    return bars;
}

void SimulatedPassthroughRuntime::DescribeState(nlohmann::json& state) const {
    // Made an array explicitly, so that no layers dump as an empty list and not as null.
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
