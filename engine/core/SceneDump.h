#pragma once

#include "engine/core/Forward.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace engine {

// What a person would see of the scene, as JSON, for tools, tests and the scenario commands: the
// active scene, the frame, its game time and the step that led to it, and every object with its
// active state, tag, layer, world position, scale, components (each adds its own state through
// DescribeState) and children, then each section set with SetDumpSection.
nlohmann::json DumpScene(const World& world);
// Adds a top-level section to every scene dump, for state that lives outside the scene objects
// (a runtime's layers); `describe` runs at each dump. An empty function removes the section.
void SetDumpSection(const std::string& name, std::function<nlohmann::json()> describe);
// One object and its subtree, as in DumpScene.
nlohmann::json DumpObject(const SceneObject& object);

}  // namespace engine
