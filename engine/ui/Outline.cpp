/*
 * Writes an outline's effect colour and its x and y distance as state.
 */
#include "engine/ui/Outline.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

void Outline::DescribeState(nlohmann::json& state) const {
    state["effectColor"] = effectColor.ToBytes();
    state["effectDistance"] = {effectDistance.x, effectDistance.y};
}

}  // namespace engine::ui
