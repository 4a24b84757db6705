/*
 * Keeps the live list in step with enabling and disabling, so a world's shown outlines can be read
 * directly, and writes each outline's look into the state dump.
 */
#include "engine/xr/MeshOutline.h"

#include "engine/core/LiveComponents.h"

#include <nlohmann/json.hpp>

namespace engine::xr {

const std::vector<MeshOutline*>& MeshOutline::Live(const World& world) {
    return LiveComponents<MeshOutline>::In(world);
}

void MeshOutline::OnEnable() {
    LiveComponents<MeshOutline>::Add(*this);
}

void MeshOutline::OnDisable() {
    LiveComponents<MeshOutline>::Remove(*this);
}

void MeshOutline::DescribeState(nlohmann::json& state) const {
    state["shown"] = IsShown();
    state["color"] = {color.r, color.g, color.b, color.a};
    state["width"] = width;
}

}  // namespace engine::xr
