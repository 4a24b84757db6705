/*
 * Eases a panel toward the head's height and heading, each under its own switch and speed. Each
 * frame stores the two easing fractions and the height aimed at in public fields, then moves the
 * panel.
 */
#include "src/rig/comfort/ORVELSoftCameraLock.h"

#include "src/rig/comfort/ComfortMath.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/Camera.h"

#include <algorithm>

void ORVELSoftCameraLock::Update() {
    const float delta = static_cast<float>(GetWorld().Time().deltaTime);
    newVertSpeed = delta * verticalTrackedSpeed;
    newHoriSpeed = delta * horizontalTrackedSpeed;
    if (!trackedCamera) return;
    const engine::Transform& head = trackedCamera->GetTransform();
    // With a limit of 1.2, a head at 0.9 gives 1.2.
    yPosition = std::max(head.Position().y, limitYLow);
    engine::Transform& panel = GetTransform();
    if (verticalTracking) {
        const glm::vec3 position = panel.Position();
        panel.SetPosition(comfort::SlerpUnclamped(
            position, glm::vec3(position.x, yPosition, position.z), newVertSpeed));
    }
    if (horizontalTracking) {
        // Pitch and roll stay the panel's own. From yaw 350 to 20 the shortest arc turns 30
        // degrees through zero, not 330 back.
        const glm::vec3 own = comfort::EulerAngles(panel.Rotation());
        const float yaw = comfort::EulerAngles(head.Rotation()).y;
        const glm::quat wanted = comfort::FromEuler({own.x, yaw, own.z});
        panel.SetRotation(comfort::SlerpUnclamped(panel.Rotation(), wanted, newHoriSpeed));
    }
}
