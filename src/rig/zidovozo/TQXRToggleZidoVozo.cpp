#include "src/rig/zidovozo/TQXRToggleZidoVozo.h"

#include "src/rig/zidovozo/TQXRVisor.h"
#include "src/rig/zidovozo/TQXRZidoVozoPermission.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/Camera.h"
#include "engine/xr/NearFarInteractor.h"
#include "engine/xr/XROrigin.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int MASK_BITS = 32;

// Where the rig's casts live: the object of the XR origin the camera belongs to. The hands hang
// from the origin beside the camera's offset, not under the camera's own parent.
engine::SceneObject* CastsRoot(engine::SceneObject& camera) {
    for (engine::SceneObject* object = camera.Parent(); object; object = object->Parent()) {
        if (object->GetComponent<engine::xr::XROrigin>()) return object;
    }
    return camera.Parent();
}

}  // namespace

std::optional<unsigned> TQXRToggleZidoVozo::LayerBit(int layer) {
    if (layer < 0 || layer >= MASK_BITS) return std::nullopt;
    return 1u << static_cast<unsigned>(layer);
}

unsigned TQXRToggleZidoVozo::WithBit(unsigned mask, unsigned bit, bool on) {
    return on ? (mask | bit) : (mask & ~bit);
}

void TQXRToggleZidoVozo::Start() {
    Owner().SetActive(TQXRZidoVozoPermission::_hasPermission);
    // A scene is built with the layer hidden, so the mode starts off with it.
    inZidoVozo = false;
    if (auto* control = Owner().GetComponent<engine::ui::Toggle>()) {
        control->SetIsOnWithoutNotify(false);
    }
    engine::xr::Camera* camera = engine::xr::Camera::Main();
    engine::ui::Canvas* overlay = camera
                                      ? camera->Owner().GetComponentInChildren<engine::ui::Canvas>(
                                            engine::IncludeInactive::Yes)
                                      : nullptr;
    if (overlay) {
        classificationOverlay = &overlay->Owner();
    } else {
        engine::log::Warning("TQXRToggleZidoVozo: no classification overlay under the main camera");
    }
}

void TQXRToggleZidoVozo::ToggleReality(bool toggle) {
    inZidoVozo = toggle;
    // Each part is optional: a missing one is skipped so the rest still switches.
    if (engine::SceneObject* overlay = classificationOverlay.Get()) overlay->SetActive(toggle);
    ApplyMasks(toggle);
    if (TQXRVisor* worn = visor.Get()) {
        worn->SetShowVisor(toggle);
    } else {
        engine::log::Warning("TQXRToggleZidoVozo: the local avatar has no visor yet");
    }
}

void TQXRToggleZidoVozo::ApplyMasks(bool toggle) {
    std::optional<unsigned> bit = LayerBit(engine::layers::NameToLayer(LAYER_NAME));
    if (!bit) {
        engine::log::Error(std::string("TQXRToggleZidoVozo: no layer named \"") + LAYER_NAME +
                           "\"; the masks stay as they are");
        return;
    }
    engine::xr::Camera* camera = engine::xr::Camera::Main();
    if (!camera) {
        engine::log::Warning("TQXRToggleZidoVozo: no main camera; the masks stay as they are");
        return;
    }
    camera->cullingMask = WithBit(camera->cullingMask, *bit, toggle);
    engine::SceneObject* root = CastsRoot(camera->Owner());
    if (!root) return;
    // Casts on inactive objects keep their masks.
    for (auto* interactor : root->GetComponentsInChildren<engine::xr::NearFarInteractor>(
             engine::IncludeInactive::No)) {
        interactor->nearCastMask = WithBit(interactor->nearCastMask, *bit, toggle);
        interactor->farCastMask = WithBit(interactor->farCastMask, *bit, toggle);
    }
}

void TQXRToggleZidoVozo::DescribeState(nlohmann::json& state) const {
    state["inZidoVozo"] = inZidoVozo;
    state["classificationOverlay"] = classificationOverlay ? classificationOverlay->Path() : "";
    state["visor"] = visor ? visor->Owner().Path() : "";
}
