#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/LatestWins.h"
#include "engine/core/Routine.h"
#include "engine/xr/Forward.h"

#include <glm/vec3.hpp>

class VistriumObject;

// While a hand turns a model's knob or holds the model, publishes its pose to the room every
// 25 ms, and once more when it is let go, and shows its pedestal only while it stands where it
// first appeared.
class TQXRTrackObject : public engine::Component {
public:
    static constexpr double PUBLISH_SECONDS = 0.025;

    engine::Handle<engine::xr::XRKnob> knob;
    engine::Handle<engine::xr::XRGrabInteractable> grabInteractable;
    // The wrapper's world position at its first activation: its spawn slot.
    glm::vec3 startingPosition{0.0f};

    // Starts the tracking loop unless one runs: a knob and a grab held together share it.
    void StartObjectTracking();
    engine::Routine<> TrackObject();
    bool IsTracking() const { return tracking.IsRunning(); }

protected:
    void Awake() override;

private:
    bool Held() const;
    // One publish of the pose and the pedestal's rule.
    void TrackingPass(VistriumObject* model);

    engine::LatestWins tracking;
};
