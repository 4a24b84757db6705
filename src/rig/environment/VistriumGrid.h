#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

// The environment's two floor grids, scaled together with their texture's tiling.
class VistriumGrid : public engine::Component {
public:
    static constexpr const char* TILING = "_Albedo_Tiling";

    // Each with a mesh renderer whose material has the vector "_Albedo_Tiling".
    engine::Handle<engine::SceneObject> Grid1;
    engine::Handle<engine::SceneObject> Grid2;

    // Both grids get the local scale (scale, scale, 1) and their own material the tiling
    // (scale, scale, 0, 0), so the texture repeats in step with the size. A scale that is not a
    // finite positive number changes nothing.
    void SetGridScale(float scale);
};
