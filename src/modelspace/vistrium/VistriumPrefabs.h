#pragma once

namespace engine {
class SceneObject;
class World;
}  // namespace engine

// Registers Vistrium's templates: the model wrapper "Vistrium_Wrapper" (knob, grab and grab
// transformer on its root) and the pedestal "Vistrium_Pedestal" (a table-high column).
void RegisterVistriumPrefabs();

// The loading panel with its two notices, inactive: "VistriumLoading" with "ImportError" and
// "MaxObjects".
engine::SceneObject& BuildLoadingPanel(engine::World& world, engine::SceneObject* parent);
