#include "src/modelspace/vistrium/VistriumObjectPlacement.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/HighlightObject.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/InputActionAsset.h"
#include "engine/xr/InputActionManager.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/TrackedPoseDriver.h"
#include "engine/xr/XRKnob.h"
#include "engine/xr/XRRayInteractor.h"

#include <nlohmann/json.hpp>

using engine::IncludeInactive;

void VistriumObjectPlacement::Start() {
    highlight = Owner().GetComponent<HighlightObject>();
    FindRig();
}

bool VistriumObjectPlacement::FindRig() {
    if (!controller) {
        // The rig is built first, so its hand comes before anything else that follows one.
        for (auto* driver : GetWorld().FindAll<engine::xr::TrackedPoseDriver>()) {
            if (driver->node != engine::xr::XRNode::RightHand) continue;
            controller = &driver->Owner();
            break;
        }
        if (!controller) return false;
    }
    // The ray is switched off while no teleport is aimed, so inactive parts count.
    if (!rayInteractor) {
        rayInteractor =
            controller->GetComponentInChildren<engine::xr::XRRayInteractor>(IncludeInactive::Yes);
    }
    if (!lineVisual) {
        lineVisual =
            controller->GetComponentInChildren<engine::xr::NearFarInteractor>(IncludeInactive::Yes);
    }
    if (!engine::xr::ActionOf(selectAction)) {
        for (auto* manager : GetWorld().FindAll<engine::xr::InputActionManager>()) {
            for (const auto& asset : manager->actionAssets) {
                if (auto action = asset ? asset->Find(selectActionName) : nullptr)
                    selectAction = engine::xr::InputActionReference::Create(std::move(action));
            }
        }
    }
    return true;
}

bool VistriumObjectPlacement::SelectPressed() const {
    const engine::xr::InputAction* action = engine::xr::ActionOf(selectAction);
    return action != nullptr && action->IsPressed();
}

void VistriumObjectPlacement::SaveMasks() {
    if (rayInteractor && !rayMaskSaved) {
        originalRayMask = rayInteractor->raycastMask;
        rayInteractor->raycastMask = groundLayerMask;
        rayMaskSaved = true;
    }
    if (lineVisual && !curveMaskSaved) {
        originalMask = lineVisual->farCastMask;
        curveMaskSaved = true;
    }
}

namespace {

// The saved mask, with the bits that someone else (the ZidoVozo mode) switched since placing set
// `placed` switched the same way.
unsigned Restored(unsigned saved, unsigned current, unsigned placed) {
    return saved ^ (current ^ placed);
}

}  // namespace

void VistriumObjectPlacement::RestoreMasks() {
    if (rayInteractor && rayMaskSaved) {
        rayInteractor->raycastMask =
            Restored(originalRayMask, rayInteractor->raycastMask, groundLayerMask);
    }
    // Placing itself leaves the curve caster's mask alone: what changed meanwhile stays.
    if (lineVisual && curveMaskSaved)
        lineVisual->farCastMask = Restored(originalMask, lineVisual->farCastMask, originalMask);
    rayMaskSaved = false;
    curveMaskSaved = false;
}

void VistriumObjectPlacement::ManuallyPlaceScaledModel() {
    if (isPlacing) return;
    if (!highlight) highlight = Owner().GetComponent<HighlightObject>();
    FindRig();
    groundLayerMask = engine::layers::GetMask({GROUND_LAYER});
    SaveMasks();
    glm::vec3 position = Owner().transform.Position();
    Owner().transform.SetPosition({position.x, 0.0f, position.z + PLACEMENT_DEPTH});
    // Shown before ghosting, so that a hidden model's parts are found and ghosted too.
    Owner().SetActive(true);
    if (highlight) highlight->ChangeMaterialToGhost();
    // A select already held (the press that asked for full size) does not put the model down.
    selectWasPressed = SelectPressed();
    isPlacing = true;
}

void VistriumObjectPlacement::Update() {
    if (!isPlacing) return;
    // The rig may come into the scene after the model; until then nothing can steer or place.
    if (!rayInteractor || !lineVisual) {
        FindRig();
        SaveMasks();
    }
    if (rayInteractor) {
        auto hit = rayInteractor->CurrentHitPoint();
        engine::SceneObject* ground = rayInteractor->CurrentHitObject().Get();
        if (hit && ground && (groundLayerMask & (1u << ground->layer)) != 0)
            Owner().transform.SetPosition({hit->x, 0.0f, hit->z});
    }
    const bool pressed = SelectPressed();
    const bool pressedNow = pressed && !selectWasPressed;
    selectWasPressed = pressed;
    if (pressedNow) PlaceObject();
}

void VistriumObjectPlacement::PlaceObject() {
    auto* model = Owner().GetComponent<VistriumObject>();
    if (!model) return;
    isPlacing = false;
    if (TQXRVistriumObjectTracker* tracker = TQXRVistriumObjectTracker::instance.Get()) {
        auto* knob = Owner().GetComponent<engine::xr::XRKnob>();
        tracker->SetTransform(model->ObjectName, Owner().transform,
                              RealtimeConnectionManager::clientID, knob ? knob->Value() : 0.5f,
                              false);
    }
    RestoreMasks();
    if (highlight) highlight->RestoreOriginalMaterial();
}

void VistriumObjectPlacement::EndPlacementMode() {
    if (!isPlacing) return;
    isPlacing = false;
    RestoreMasks();
    if (highlight) highlight->RestoreOriginalMaterial();
}

void VistriumObjectPlacement::OnDisable() {
    // Hidden, set back to tabletop size, reset or deleted: a model that is not shown cannot be
    // put down, and the ray must not stay on the ground only.
    EndPlacementMode();
}

void VistriumObjectPlacement::DescribeState(nlohmann::json& state) const {
    state["isPlacing"] = isPlacing;
    state["groundLayerMask"] = groundLayerMask;
    state["controller"] = controller ? controller->Path() : "";
}
