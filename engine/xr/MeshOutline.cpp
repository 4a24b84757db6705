/*
 * Reports the outline's settings and whether it is shown, with the color as r, g, b, a.
 */
#include "engine/xr/MeshOutline.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

void MeshOutline::DescribeState(nlohmann::json& state) const {
    state["shown"] = IsShown();
    state["color"] = {color.r, color.g, color.b, color.a};
    state["width"] = width;
}

}  // namespace engine::xr
