/*
 * Publishes a model's pose while a hand holds it or turns its knob. Awake finds the two grab
 * components and notes the spawn position; StartObjectTracking then runs one loop that calls
 * TrackingPass until both are let go. A pass hands the pose to the tracker and switches the
 * pedestal by the distance from the start.
 */
#include "src/modelspace/vistrium/TQXRTrackObject.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/SceneObject.h"
#include "engine/realtime/Equality.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRKnob.h"

#include <glm/geometric.hpp>

void TQXRTrackObject::Awake() {
    knob = Owner().GetComponent<engine::xr::XRKnob>();
    grabInteractable = Owner().GetComponent<engine::xr::XRGrabInteractable>();
    startingPosition = Owner().transform.Position();
}

void TQXRTrackObject::StartObjectTracking() {
    if (!tracking.IsRunning()) tracking.Start(*this, TrackObject());
}

bool TQXRTrackObject::Held() const {
    return (knob && knob->IsSelected()) || (grabInteractable && grabInteractable->IsSelected());
}

void TQXRTrackObject::TrackingPass(VistriumObject* model) {
    glm::vec3 offset = Owner().transform.Position() - startingPosition;
    // Squared distance against a squared threshold: a tiny drift still counts as standing at the
    // start.
    bool atStart = glm::dot(offset, offset) < engine::realtime::VECTOR_EQUAL_SQUARED_DISTANCE;
    if (TQXRVistriumObjectTracker* tracker = TQXRVistriumObjectTracker::instance.Get()) {
        tracker->SetTransform(Owner().name, Owner().transform, RealtimeConnectionManager::clientID,
                              knob ? knob->Value() : 0.5f, atStart);
    }
    if (engine::SceneObject* pedestal = model ? model->Pedestal.Get() : nullptr) {
        pedestal->SetActive(atStart && !TQXRVistriumManager::instance().PassThroughON);
        // Read back after SetActive, so a pedestal under an inactive parent counts as hidden too.
        model->PedestalIsHidden = !pedestal->ActiveInHierarchy();
    }
}

engine::Routine<> TQXRTrackObject::TrackObject() {
    if (!TQXRVistriumObjectTracker::instance) co_return;
    // The wrapper's own data: its pedestal is this model's, whatever the names of other models.
    VistriumObject* model = Owner().GetComponent<VistriumObject>();
    // With nothing held the routine ends here, so the closing pass below follows a real hold.
    if (!Held()) co_return;
    while (Held()) {
        TrackingPass(model);
        co_await engine::WaitForSeconds{PUBLISH_SECONDS};
    }
    // The hand moved the model on after the last pass: every headset gets where it was let go.
    TrackingPass(model);
}
