#pragma once

#include "engine/core/Component.h"
#include "engine/core/Forward.h"
#include "engine/core/Handle.h"

class TQXRGazeInteractable;

// Gaze dwell from the object's forward direction (the head): each frame a ray of at most
// maxGazeDistance against raycastMask finds the gazed object; the time spent on a gaze
// interactable fills its timer image and, once more than its dwell time, fires it. One timer
// serves every target: moving the gaze straight from one interactable onto another carries the
// time counted so far over, and a hit without an armed interactable only pauses the count for
// that frame. Looking away (a frame without a hit) clears the dwell.
class TQXRGazeInteractor : public engine::Component {
public:
    unsigned raycastMask = 0xFFFFFFFFu;
    float maxGazeDistance = 1.0f;
    engine::Handle<engine::SceneObject> gazedTarget;
    engine::Handle<TQXRGazeInteractable> gazedTargetInteractable;
    float gazeTimer = 0.0f;

    void clearGazedTarget();

    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override;
};
