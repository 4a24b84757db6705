#include "src/modelspace/vistrium/HighlightObject.h"

#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBounds.h"
#include "engine/render/Renderer.h"
#include "engine/xr/MeshOutline.h"

void HighlightObject::Start() {
    ghostMat = FindVistriumMaterial("Materials/" + ghostMaterialName);
    if (!ghostMat) {
        engine::log::Error("GhostMat material '" + ghostMaterialName +
                           "' was not found in the app's resources");
    }
    outline = Owner().GetComponent<engine::xr::MeshOutline>();
}

void HighlightObject::ActivateHighlight(bool state) {
    if (state && IsGrabbed) return;
    if (outline) outline->SetEnabled(state);
    AreMaterialsHighlighted = state;
}

void HighlightObject::PreventHighlightOnGrab() {
    if (outline) outline->SetEnabled(false);
    CanStayHighlighted = false;
    IsGrabbed = true;
}

void HighlightObject::ChangeMaterialToGhost() {
    for (auto* collider : Owner().GetComponentsInChildren<engine::physics::Collider>())
        collider->SetEnabled(false);
    // A second ghosting keeps the lists saved by the first.
    bool save = originalMaterials.empty();
    for (auto* renderer : Owner().GetComponentsInChildren<engine::render::Renderer>()) {
        if (save) originalMaterials.push_back({renderer, renderer->materials});
        for (auto& slot : renderer->materials) slot = ghostMat;
    }
    AreMaterialsHighlighted = true;
}

void HighlightObject::RestoreOriginalMaterial() {
    for (auto* collider : Owner().GetComponentsInChildren<engine::physics::Collider>())
        collider->SetEnabled(true);
    for (SavedMaterials& saved : originalMaterials) {
        if (saved.renderer) saved.renderer->materials = std::move(saved.materials);
    }
    originalMaterials.clear();
    AreMaterialsHighlighted = false;
}

engine::render::Bounds HighlightObject::GetObjectBounds(const engine::SceneObject& obj) {
    return engine::render::CombinedBounds(obj, engine::IncludeInactive::No)
        .value_or(engine::render::Bounds{});
}

glm::vec3 HighlightObject::GetBottomPosition(const engine::SceneObject& obj) {
    engine::render::Bounds bounds = GetObjectBounds(obj);
    return {bounds.center.x, bounds.center.y - bounds.extents.y, bounds.center.z};
}
