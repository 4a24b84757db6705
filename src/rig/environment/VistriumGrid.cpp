#include "src/rig/environment/VistriumGrid.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>

void VistriumGrid::SetGridScale(float scale) {
    // A slider or a scene binding may hand over anything; a NaN or a flat grid would stay.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        engine::log::Warning("The grid scale must be a positive number; the grids stay");
        return;
    }
    for (const engine::Handle<engine::SceneObject>& grid : {Grid1, Grid2}) {
        if (!grid) continue;
        grid->transform.localScale = {scale, scale, 1.0f};
        // Its own copy: the grids may share their material with other floors.
        if (auto* renderer = grid->GetComponent<engine::render::MeshRenderer>())
            renderer->OwnMaterial()->SetVector(TILING, {scale, scale, 0.0f, 0.0f});
    }
}
