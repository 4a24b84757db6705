#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class SceneObject;
}
class TQXRGazeInteractable;

// Gaze dwell from the object's forward direction (the head): each frame a ray of at most
// maxGazeDistance against raycastMask finds the gazed object; the time spent on a gaze
// interactable fills its timer image and, once more than its dwell time, fires it. Looking away
// clears the dwell, and so does looking at another object: each target's dwell starts from
// zero.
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
