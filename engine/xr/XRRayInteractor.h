#pragma once

#include "engine/core/Handle.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/xr/Forward.h"
#include "engine/xr/InputActionReference.h"
#include "engine/xr/XRInteractor.h"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace engine::xr {

enum class RayLineType { StraightLine, ProjectileCurve };

// A ray interactor: the teleport ray of a hand. Each frame it casts from its object along its
// forward direction, as a straight line or as the arc of a thrown point (launched at `velocity`,
// falling at `acceleration`, tested in `sampleFrequency` segments) against `raycastMask`, and
// hovers the interactable it meets. While `selectInput` is pressed it selects what it hovers; the
// release ends the selection (a teleport target then teleports). Switching it off cancels the
// selection without teleporting.
class XRRayInteractor : public XRInteractor {
public:
    InputActionReferencePtr selectInput;
    RayLineType lineType = RayLineType::ProjectileCurve;
    unsigned raycastMask = physics::ALL_LAYERS;
    float maxRaycastDistance = 30.0f;
    float velocity = 10.0f;
    float acceleration = 9.81f;
    int sampleFrequency = 20;

    // Where the last cast hit, if it did, and the object of the collider it met there.
    std::optional<glm::vec3> CurrentHitPoint() const { return hitPoint; }
    Handle<SceneObject> CurrentHitObject() const { return hitObject; }
    // The points of the cast line, from the hand on.
    std::vector<glm::vec3> SamplePoints() const;

    void Process();
    void DescribeState(nlohmann::json& state) const override;

protected:
    void Update() override { Process(); }
    void OnDisable() override;

private:
    std::optional<glm::vec3> hitPoint;
    Handle<SceneObject> hitObject;
};

}  // namespace engine::xr
