/*
 * Start records the child model's pose and ResetModel restores it. EnableGrabbing and ResetModel
 * hand control between knob and grab, each switching one off before the other on.
 */
#include "src/modelspace/vistrium/UnlockTransforms.h"

#include "engine/core/SceneObject.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

void UnlockTransforms::Start() {
    if (!childModel) return;
    childModelStartPosition = childModel->transform.Position();
    childModelStartRotation = childModel->transform.Rotation();
    childModelStartScale = childModel->transform.localScale;
    // Without this flag, a reset before the first frame would send the child to the default pose:
    // position 0, no rotation, scale 1.
    startTaken = true;
}

void UnlockTransforms::EnableGrabbing() {
    if (auto* knob = Owner().GetComponent<engine::xr::XRKnob>()) knob->SetEnabled(false);
    if (!childModel) return;
    if (auto* grab = childModel->GetComponent<engine::xr::XRGrabInteractable>())
        grab->SetEnabled(true);
}

void UnlockTransforms::ResetModel() {
    if (childModel && startTaken) {
        childModel->transform.SetPosition(childModelStartPosition);
        childModel->transform.SetRotation(childModelStartRotation);
        childModel->transform.localScale = childModelStartScale;
    }
    auto* knob = Owner().GetComponent<engine::xr::XRKnob>();
    if (knob) knob->SetValue(0.5f);
    if (childModel) {
        if (auto* grab = childModel->GetComponent<engine::xr::XRGrabInteractable>())
            grab->SetEnabled(false);
    }
    if (knob) knob->SetEnabled(true);
}
