#pragma once

#include "engine/core/Forward.h"
#include "engine/render/Forward.h"

#include <memory>
#include <string_view>

// Registers Vistrium's templates: the model wrapper "Vistrium_Wrapper" (inactive; knob, grab,
// grab transformer, outline, highlight and pose tracking on its root, the hover and select events
// wired) and the pedestal "Vistrium_Pedestal" (a table-high column).
void RegisterVistriumPrefabs();

// The loading panel with its two notices, inactive: "VistriumLoading" with "ImportError" and
// "MaxObjects".
engine::SceneObject& BuildLoadingPanel(engine::World& world, engine::SceneObject* parent);

// The material of the app's resources at `path` ("Materials/GhostMaterial"); none when there is
// no such material.
std::shared_ptr<engine::render::Material> FindVistriumMaterial(std::string_view path);
