/*
 * Eases an object's position and rotation toward a target, or jumps there at once. Both paths
 * first refresh the stored goal through CopyFromTarget, then apply position and rotation
 * separately under their own flags. The goal persists between frames, so an axis whose flag is
 * switched off keeps its last copied value.
 */
#include "src/rig/comfort/ORVELLazyFollow.h"

#include "src/rig/comfort/ComfortMath.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

// Callers must have checked followTarget, which is dereferenced here untested.
void ORVELLazyFollow::CopyFromTarget() {
    const engine::Transform& target = followTarget->transform;
    const glm::vec3 position = target.Position();
    if (xPosition) newPositionTransforms.x = position.x;
    if (yPosition) newPositionTransforms.y = position.y;
    if (zPosition) newPositionTransforms.z = position.z;
    if (xRotation || yRotation || zRotation) {
        // The target's turn about each flagged axis; a stored quaternion's raw parts are no
        // rotation, so angles are what is copied.
        const glm::vec3 angles = comfort::EulerAngles(target.Rotation());
        if (xRotation) followedAngles.x = angles.x;
        if (yRotation) followedAngles.y = angles.y;
        if (zRotation) followedAngles.z = angles.z;
        // Rebuilt from all three remembered angles: with yRotation alone, a target at (10, 90, 5)
        // gives (0, 90, 0) at first.
        newRotationTransforms = comfort::FromEuler(followedAngles);
    }
}

void ORVELLazyFollow::Update() {
    if (!followTarget) return;
    CopyFromTarget();
    // At speed 5 and a 0.02 s frame this covers a tenth of the way left; the clamp stops a long
    // frame from overshooting.
    const float factor =
        comfort::Clamp01(static_cast<float>(GetWorld().Time().deltaTime) * followSpeed);
    engine::Transform& own = GetTransform();
    if (followPosition)
        own.SetPosition(comfort::SlerpUnclamped(own.Position(), newPositionTransforms, factor));
    if (followRotation) {
        // Usable refuses the initial all-zero quaternion, which leaves the object's rotation alone
        // until a flag has copied an angle.
        if (auto wanted = comfort::Usable(newRotationTransforms))
            own.SetRotation(comfort::SlerpUnclamped(own.Rotation(), *wanted, factor));
    }
}

void ORVELLazyFollow::JumpToTarget() {
    if (!followTarget) return;
    CopyFromTarget();
    engine::Transform& own = GetTransform();
    if (followPosition) own.SetPosition(newPositionTransforms);
    if (followRotation) {
        if (auto wanted = comfort::Usable(newRotationTransforms)) own.SetRotation(*wanted);
    }
}
