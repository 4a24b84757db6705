/*
 * Readies an imported model for the room in two steps. PrepareWrapper wires the knob to the
 * model's first child, adds mesh colliders and switches the interactions off. SizeForTabletop
 * parks the model out of the way, measures its largest renderer, attaches a pedestal, and sets the
 * scale and final height. Both write to the VistriumObject or its owner, and the mesh colliders of
 * the first step decide whether the second adds a box.
 */
#include "src/modelspace/vistrium/VistriumModelPlacement.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/HighlightObject.h"

#include "engine/core/Log.h"
#include "engine/core/Prefabs.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBounds.h"
#include "engine/render/Renderer.h"
#include "engine/xr/XRGeneralGrabTransformer.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using engine::IncludeInactive;
using engine::SceneObject;

void SetLayerDeep(SceneObject& object, int layer) {
    object.layer = layer;
    for (SceneObject* child : object.Children()) SetLayerDeep(*child, layer);
}

}  // namespace

engine::Status VistriumModelPlacement::PrepareWrapper(VistriumObject& model, ZidoVozo inZidoVozo) {
    SceneObject& object = model.Owner();
    auto* knob = object.GetComponent<engine::xr::XRKnob>();
    // Tested before anything is changed, so a wrapper refused here is left as it was.
    if (!knob) return engine::Failure("the wrapper has no knob");
    // A wrapper without children gets a null handle and no colliders, yet still counts as
    // prepared.
    SceneObject* handle = object.ChildCount() > 0 ? &object.Child(0) : nullptr;
    knob->handle = handle;
    UpdateObjectLayers(object.transform, inZidoVozo);
    if (handle) {
        if (handle->GetComponent<engine::render::MeshRenderer>()) {
            auto& collider = handle->AddComponent<engine::physics::MeshCollider>();
            knob->colliders.push_back(&collider);
        }
        for (SceneObject* child : handle->Children()) {
            if (child->GetComponent<engine::render::MeshRenderer>()) {
                child->AddComponent<engine::physics::MeshCollider>();
            }
        }
    }
    knob->SetEnabled(false);
    // The template wires the knob's hover to the highlight.
    if (auto* highlight = object.GetComponent<HighlightObject>())
        highlight->CanShowRotationHighlight = true;
    if (auto* grab = object.GetComponent<engine::xr::XRGrabInteractable>()) grab->SetEnabled(false);
    if (auto* transformer = object.GetComponent<engine::xr::XRGeneralGrabTransformer>()) {
        transformer->SetEnabled(false);
    }
    return engine::Ok();
}

engine::Result<VistriumModelPlacement::Scaled> VistriumModelPlacement::SizeForTabletop(
    VistriumObject& model, const std::string& pedestalTemplate, float zOffset,
    ZidoVozo inZidoVozo) {
    SceneObject& object = model.Owner();
    object.transform.SetPosition({0.0f, PARK_HEIGHT, zOffset});
    // The model's own scale is recorded first and stays the recorded one unless a fitted scale
    // replaces it below.
    model.ObjectScale = object.transform.localScale;
    object.SetActive(false);

    // The model was just made inactive, so the search has to include inactive objects; otherwise
    // colliders already there could be missed and a box added on top of them.
    if (!object.GetComponentInChildren<engine::physics::Collider>(IncludeInactive::Yes)) {
        object.AddComponent<engine::physics::BoxCollider>();
    }
    // On failure the model stays inactive at the parking height, with no pedestal made.
    engine::render::Renderer* largest = LargestRenderer(object);
    if (!largest) return engine::Failure("the model has no renderer to measure");
    // Measured before the scale is set, so ObjectVolume holds the size at the model's own scale,
    // not the fitted size.
    glm::vec3 volume = CalculateObjectVolume(*largest);

    // When no pedestal can be made, model.Pedestal keeps the value it had and the sizing goes on.
    if (SceneObject* pedestal = MakePedestal(object, pedestalTemplate, inZidoVozo)) {
        model.Pedestal = pedestal;
    }
    model.ObjectVolume = volume;

    Scaled scaled = Scaled::Kept;
    if (std::optional<float> scale = TabletopScale(volume)) {
        object.transform.localScale = glm::vec3(*scale);
        model.ObjectScale = object.transform.localScale;
        scaled = Scaled::Fitted;
    }
    // Only the position changes here: the model is still inactive when this returns, and showing
    // it is left to the caller.
    object.transform.SetPosition({0.0f, TABLETOP_HEIGHT, zOffset});
    return scaled;
}

SceneObject* VistriumModelPlacement::MakePedestal(SceneObject& model,
                                                  const std::string& pedestalTemplate,
                                                  ZidoVozo inZidoVozo) {
    if (pedestalTemplate.empty()) return nullptr;
    SceneObject* pedestal = engine::Prefabs::Instantiate(model.GetWorld(), pedestalTemplate);
    if (!pedestal) return nullptr;
    // Switched off before the layers are set, and returned that way.
    pedestal->SetActive(false);
    SetLayerDeep(*pedestal, LayerFor(inZidoVozo));
    return pedestal;
}

void VistriumModelPlacement::UpdateObjectLayers(engine::Transform& transform, ZidoVozo inZidoVozo) {
    SetLayerDeep(transform.Owner(), LayerFor(inZidoVozo));
}

engine::render::Renderer* VistriumModelPlacement::LargestRenderer(const SceneObject& object) {
    return engine::render::LargestRenderer(object, IncludeInactive::Yes);
}

glm::vec3 VistriumModelPlacement::CalculateObjectVolume(const engine::render::Renderer& renderer) {
    glm::vec3 size = renderer.WorldBounds().Size();
    char line[96];
    std::snprintf(line, sizeof line, "Object Volume: (%.2f, %.2f, %.2f)", size.x, size.y, size.z);
    engine::log::Info(line);
    return size;
}

std::optional<float> VistriumModelPlacement::TabletopScale(const glm::vec3& volume) {
    float largest = std::max({volume.x, volume.y, volume.z});
    // A model of exactly 0.4 keeps its scale. Written as a negation, the test also returns none
    // when largest is NaN.
    if (!(largest > TABLETOP_SIZE)) return std::nullopt;
    float scale = std::numeric_limits<float>::max();
    // The smallest ratio wins, so the longest side sets the scale: sides 2, 1 and 0 give 0.2 and
    // 0.4, and the result is 0.2. A flat side of 0 is skipped, as it would divide by zero.
    for (float side : {volume.x, volume.y, volume.z}) {
        if (side > 0.0f) scale = std::min(scale, TABLETOP_SIZE / side);
    }
    // Below 1 m the scale is pulled toward 0.3 over a band 0.6 m wide.
    if (largest < 1.0f) {
        // At 0.7 m the fitted scale is 0.4 / 0.7, about 0.571. The pull is (0.7 - 1) / -0.6 = 0.5,
        // so the scale becomes 0.3 + 0.5 * 0.271, about 0.436, and the model ends about 0.305 m
        // long. The nearer the size is to 1 m, the closer the scale gets to 0.3.
        float pull = std::clamp((largest - 1.0f) / -0.6f, 0.0f, 1.0f);
        scale = std::min(scale, 0.3f + pull * (scale - 0.3f));
    }
    return scale;
}
