#pragma once

#include "engine/core/SceneObject.h"
#include "engine/render/Bounds.h"
#include "engine/render/Forward.h"

#include <optional>

namespace engine::render {

// The union of the world bounds of every renderer on `object` and its descendants (inactive ones
// only with IncludeInactive::Yes, disabled renderers included either way); none without any
// renderer.
std::optional<Bounds> CombinedBounds(const SceneObject& object, IncludeInactive include);

// The renderer on `object` or its descendants whose world bounds have the longest diagonal; the
// first of equals wins; none without any renderer.
Renderer* LargestRenderer(const SceneObject& object, IncludeInactive include);

}  // namespace engine::render
