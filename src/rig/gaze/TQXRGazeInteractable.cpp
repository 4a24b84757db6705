/*
 * Passes dwell progress to the optional timer image and reports the activation state, adding the
 * fill when there is an image.
 */
#include "src/rig/gaze/TQXRGazeInteractable.h"

#include "engine/ui/Image.h"

#include <nlohmann/json.hpp>

void TQXRGazeInteractable::ShowProgress(float fraction) {
    if (timerImage) timerImage->SetFillAmount(fraction);
}

void TQXRGazeInteractable::DescribeState(nlohmann::json& state) const {
    state["isActivated"] = isActivated;
    state["timeTillInteract"] = timeTillInteract;
    if (timerImage) state["fill"] = timerImage->FillAmount();
}
