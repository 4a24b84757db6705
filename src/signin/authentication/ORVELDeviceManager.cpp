/*
 * Does its work in Start and changes nothing unless deviceType is Desktop; the handles are tested
 * one by one, so a scene that leaves some of them unset still gets the remaining adjustments.
 */
#include "src/signin/authentication/ORVELDeviceManager.h"

#include "src/rig/comfort/ORVELVignette.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/RectTransform.h"

void ORVELDeviceManager::Start() {
    if (deviceType != DeviceType::Desktop) return;
    if (authenticationUI) {
        if (auto* rect = authenticationUI->GetComponent<engine::ui::RectTransform>()) {
            rect->SetAnchoredPosition({0.0f, 0.0f});
        }
    }
    if (vignette) {
        // There is no head tracking to wait for: the vignette must not recenter by itself.
        if (auto* component = vignette->GetComponent<ORVELVignette>())
            component->spawnFadeIn = true;
        // Looked up separately from the component above, so the animator is told to fade in even
        // if one of the two is absent.
        if (auto* animator = vignette->GetComponent<engine::ui::Animator>()) {
            animator->SetBool(ORVELVignette::FADE_IN, true);
        }
    }
    if (leftController) leftController->SetActive(false);
    if (rightController) rightController->SetActive(false);
}
