#pragma once

#include "engine/core/Forward.h"

#include <nlohmann/json.hpp>

namespace engine {

// What a person would see of the scene, as JSON, for tools, tests and the scenario commands: the
// active scene, the frame and game time, and every object with its active state, tag, layer,
// world position, scale, components (each adds its own state through DescribeState) and
// children.
nlohmann::json DumpScene(const World& world);
// One object and its subtree, as in DumpScene.
nlohmann::json DumpObject(const SceneObject& object);

}  // namespace engine
