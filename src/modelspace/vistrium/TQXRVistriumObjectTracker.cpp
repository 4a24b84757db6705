/*
 * Shares one model's pose at a time between headsets through a realtime model. SetTransform writes
 * the pose fields and then a timestamp, and the change of that timestamp drives the receiving
 * side: UpdateVistriumObject skips poses this client sent, ReadPose checks and normalises the
 * values, and ApplyPose puts them on the model found by name. Only the latest pose is held, so a
 * new one overwrites the last, whichever model it names.
 */
#include "src/modelspace/vistrium/TQXRVistriumObjectTracker.h"

#include "src/modelspace/objects/VistriumObject.h"
#include "src/modelspace/vistrium/TQXRVistriumManager.h"
#include "src/rig/realtime/RealtimeConnectionManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/xr/XRKnob.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

bool Finite(const glm::vec3& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool Finite(const glm::quat& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) &&
           std::isfinite(value.w);
}

// Below this length a rotation has no direction to normalise to.
constexpr float MIN_ROTATION_LENGTH = 1e-3f;

}  // namespace

void TQXRVistriumObjectTracker::Awake() {
    instance = this;
}

void TQXRVistriumObjectTracker::SetTransform(const std::string& objName, const engine::Transform& t,
                                             int actingClient, float knobRotation,
                                             bool showPedestal) {
    // Without a realtime model the pose is dropped, not queued.
    TQXRVistriumObjectTrackerModel* model = Model();
    if (!model) return;
    model->nameInScene.Set(objName);
    model->actingClient.Set(actingClient);
    model->position.Set(t.Position());
    model->rotation.Set(t.Rotation());
    model->knobRotation.Set(knobRotation);
    model->scale.Set(t.localScale);
    model->showPedestal.Set(showPedestal);
    auto now = GetWorld().GetClock().Now().utc;
    // Set last because the subscription watches this property alone: by the time it changes, the
    // fields above already hold the new pose. A field written after it would be missed until the
    // next stamp.
    model->timestamp.Set(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

void TQXRVistriumObjectTracker::OnRealtimeModelReplaced(
    TQXRVistriumObjectTrackerModel*, TQXRVistriumObjectTrackerModel* currentModel) {
    // Drops the subscription to the previous model first, so a null `currentModel` leaves none
    // behind.
    listener.Reset();
    if (currentModel) {
        listener = currentModel->timestampDidChange.Subscribe(
            [this](TQXRVistriumObjectTrackerModel&, const std::int64_t&) {
                UpdateVistriumObject();
            });
    }
}

// Turns the shared fields into a pose that can be applied whole, or fails before anything in the
// scene has been touched.
engine::Result<TQXRVistriumObjectTracker::Pose> TQXRVistriumObjectTracker::ReadPose(
    const TQXRVistriumObjectTrackerModel& model) {
    Pose pose;
    const engine::realtime::RealtimeString& name = model.nameInScene.Get();
    if (!name || name->empty()) return engine::Failure("the pose names no model");
    pose.nameInScene = *name;
    pose.position = model.position.Get();
    pose.scale = model.scale.Get();
    glm::quat rotation = model.rotation.Get();
    float knob = model.knobRotation.Get();
    // Has to come before the clamp below, which would let a NaN knob value through.
    if (!Finite(pose.position) || !Finite(pose.scale) || !Finite(rotation) ||
        !std::isfinite(knob)) {
        return engine::Failure("the pose holds a number that is not finite");
    }
    float length = glm::length(rotation);
    if (!(length > MIN_ROTATION_LENGTH)) return engine::Failure("the pose's rotation is empty");
    // Scales to unit length: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    pose.rotation = rotation / length;
    pose.knobRotation = std::clamp(knob, 0.0f, 1.0f);
    pose.actingClient = model.actingClient.Get();
    pose.showPedestal = model.showPedestal.Get();
    return pose;
}

void TQXRVistriumObjectTracker::ApplyPose(const Pose& pose, VistriumObject& target,
                                          bool passThroughON,
                                          std::optional<glm::vec3> spawnPosition) {
    engine::SceneObject& object = target.Owner();
    // Each headset takes grid slots on its own (a delete is local), so the publisher's slot
    // need not be this headset's one: a model back on its pedestal stands on its own here.
    object.transform.SetPosition(pose.showPedestal && spawnPosition ? *spawnPosition
                                                                    : pose.position);
    object.transform.SetRotation(pose.rotation);
    if (auto* knob = object.GetComponent<engine::xr::XRKnob>()) knob->SetValue(pose.knobRotation);
    object.transform.localScale = pose.scale;
    if (engine::SceneObject* pedestal = target.Pedestal.Get()) {
        // Passthrough is this headset's own setting, so it hides the pedestal here even when the
        // sender shows it; the model still goes to its slot.
        pedestal->SetActive(pose.showPedestal && !passThroughON);
        // Read back from the hierarchy, so a pedestal under an inactive parent counts as hidden
        // too.
        target.PedestalIsHidden = !pedestal->ActiveInHierarchy();
    }
}

void TQXRVistriumObjectTracker::UpdateVistriumObject() {
    TQXRVistriumObjectTrackerModel* model = Model();
    if (!model) return;
    // The sender's model already stands where it was put; applying its own pose again could pull
    // it back to an older place.
    if (model->actingClient.Get() == RealtimeConnectionManager::clientID) return;
    engine::Result<Pose> pose = ReadPose(*model);
    if (!pose) {
        engine::log::Warning("Vistrium ignored a pose: " + pose.ErrorText());
        return;
    }
    TQXRVistriumManager& manager = TQXRVistriumManager::instance();
    VistriumObject* target = manager.FindVistriumObject(pose->nameInScene);
    // A model not loaded on this headset is passed over, and the pose isn't kept for when it
    // loads.
    if (!target) return;
    ApplyPose(*pose, *target, manager.PassThroughON, manager.SpawnGrid().SpawnPositionOf(*target));
}
