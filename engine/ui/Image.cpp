/*
 * Keeps the fill fraction within 0..1 and adds the sprite's name, or null without a sprite, to the
 * state the Graphic base writes.
 */
#include "engine/ui/Image.h"

#include "engine/ui/Sprite.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::ui {

void Image::SetFillAmount(float value) {
    fillAmount = std::clamp(value, 0.0f, 1.0f);
}

void Image::DescribeState(nlohmann::json& state) const {
    Graphic::DescribeState(state);
    state["sprite"] = sprite ? nlohmann::json(sprite->Name()) : nlohmann::json(nullptr);
    if (type == ImageType::Filled) state["fillAmount"] = fillAmount;
}

}  // namespace engine::ui
