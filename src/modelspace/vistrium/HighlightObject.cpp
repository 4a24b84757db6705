/*
 * Switches an object between its normal look, an outline and a ghost look, and can spawn a prefab
 * measured from its bottom. Ghosting saves the materials and the enabled colliders before
 * replacing or disabling them, and restoring hands them back and empties the saved lists. The
 * ghosted flag ties the two together: it decides whether a ghosting saves anything. The outline is
 * separate and is refused while the object is grabbed.
 */
#include "src/modelspace/vistrium/HighlightObject.h"

#include "src/modelspace/vistrium/VistriumPrefabs.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBounds.h"
#include "engine/render/Renderer.h"
#include "engine/xr/MeshOutline.h"

#include <glm/gtc/quaternion.hpp>

void HighlightObject::Start() {
    ghostMat = FindVistriumMaterial("Materials/" + ghostMaterialName);
    if (!ghostMat) {
        engine::log::Error("GhostMat material '" + ghostMaterialName +
                           "' was not found in the app's resources");
    }
    outline = Owner().GetComponent<engine::xr::MeshOutline>();
}

void HighlightObject::ActivateHighlight(bool state) {
    // Only switching on is refused during a grab; switching off still goes through.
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
    // A model that was never shown yet has not loaded the ghost in its first frame.
    if (!ghostMat) ghostMat = FindVistriumMaterial("Materials/" + ghostMaterialName);
    // A second ghosting keeps what the first saved.
    const bool save = !ghosted;
    ghosted = true;
    for (auto* collider : Owner().GetComponentsInChildren<engine::physics::Collider>()) {
        if (save && collider->Enabled()) disabledColliders.emplace_back(collider);
        collider->SetEnabled(false);
    }
    for (auto* renderer : Owner().GetComponentsInChildren<engine::render::Renderer>()) {
        // The whole material list is copied before its slots are overwritten, so each renderer
        // gets back its own materials in their old order.
        if (save) originalMaterials.push_back({renderer, renderer->materials});
        for (auto& slot : renderer->materials) slot = ghostMat;
    }
    AreMaterialsHighlighted = true;
}

void HighlightObject::RestoreOriginalMaterial() {
    // Exactly the colliders ghosting switched off: a model switched off meanwhile has no active
    // parts to search, and a collider that was off stays off.
    for (auto& collider : disabledColliders) {
        if (collider) collider->SetEnabled(true);
    }
    disabledColliders.clear();
    for (SavedMaterials& saved : originalMaterials) {
        if (saved.renderer) saved.renderer->materials = std::move(saved.materials);
    }
    originalMaterials.clear();
    // Cleared along with the saved lists, so that the next ghosting saves afresh.
    ghosted = false;
    AreMaterialsHighlighted = false;
}

// An object with no active renderers gives default bounds rather than an error.
engine::render::Bounds HighlightObject::GetObjectBounds(const engine::SceneObject& obj) {
    return engine::render::CombinedBounds(obj, engine::IncludeInactive::No)
        .value_or(engine::render::Bounds{});
}

// The extents reach from the centre to a side: a centre at y 1.0 with an extent of 0.4 puts the
// bottom at 0.6.
glm::vec3 HighlightObject::GetBottomPosition(const engine::SceneObject& obj) {
    engine::render::Bounds bounds = GetObjectBounds(obj);
    return {bounds.center.x, bounds.center.y - bounds.extents.y, bounds.center.z};
}

void HighlightObject::SpawnAtBottom() {
    if (objectToSpawn.empty() || Owner().ChildCount() == 0) return;
    engine::SceneObject& parent = Owner().Child(0);
    // Measured before the prefab is made, because the new object goes under this one and its
    // renderers would count in the bounds.
    const glm::vec3 bottom = GetBottomPosition(Owner());
    engine::SceneObject* spawned = engine::Prefabs::Instantiate(GetWorld(), objectToSpawn, &parent);
    if (!spawned) return;
    spawnedObj = spawned;
    spawned->transform.SetPosition(bottom);
    spawned->transform.SetRotation(glm::quat{1.0f, 0.0f, 0.0f, 0.0f});
    // Without renderers there is no centre to move: it stays at the bottom.
    if (auto bounds = engine::render::CombinedBounds(*spawned, engine::IncludeInactive::No)) {
        // Shifts the object so that the centre of its bounds, not its pivot, lands on the parent's
        // position: with the pivot at y 0.6, the centre at 0.7 and the parent at 1.0, the pivot
        // moves to 0.9.
        spawned->transform.SetPosition(spawned->transform.Position() + parent.transform.Position() -
                                       bounds->center);
    }
    spawned->transform.SetPosition(spawned->transform.Position() + glm::vec3{0.0f, 0.02f, 0.0f});
}
