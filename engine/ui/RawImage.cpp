/*
 * Adds the texture's id and size, or null without a texture, to the Graphic state.
 */
#include "engine/ui/RawImage.h"

#include "engine/av/Texture.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

void RawImage::DescribeState(nlohmann::json& state) const {
    Graphic::DescribeState(state);
    if (texture) {
        state["texture"] = {
            {"id", texture->Id()}, {"width", texture->Width()}, {"height", texture->Height()}};
    } else {
        state["texture"] = nullptr;
    }
    // Left out while the whole texture is shown.
    if (uvRect != Rect{0.0f, 0.0f, 1.0f, 1.0f}) {
        state["uvRect"] = {uvRect.x, uvRect.y, uvRect.width, uvRect.height};
    }
}

}  // namespace engine::ui
