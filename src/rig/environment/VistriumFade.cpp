/*
 * Drives the environment's fade through one animator bool and switches the camera feed; an empty
 * handle gives a warning and no change. The animator holds the fade state itself, so setFade reads
 * it there and hands the opposite to FadeTo.
 */
#include "src/rig/environment/VistriumFade.h"

#include "engine/core/Log.h"
#include "engine/ui/Animator.h"
#include "engine/xr/CameraFeedManager.h"

#include <nlohmann/json.hpp>

void VistriumFade::setFade() {
    if (!vistriumEnvironment) {
        engine::log::Warning("The environment has no animator to fade");
        return;
    }
    FadeTo(!vistriumEnvironment->GetBool(FADE));
}

void VistriumFade::FadeTo(bool faded) {
    if (!vistriumEnvironment) {
        engine::log::Warning("The environment has no animator to fade");
        return;
    }
    vistriumEnvironment->SetBool(FADE, faded);
}

void VistriumFade::setAR() {
    if (!cameraManager) {
        engine::log::Warning("The environment has no camera feed to switch");
        return;
    }
    cameraManager->SetEnabled(!cameraManager->IsActiveAndEnabled());
}

void VistriumFade::DescribeState(nlohmann::json& state) const {
    // Without an animator this reports false.
    state["faded"] = vistriumEnvironment && vistriumEnvironment->GetBool(FADE);
}
