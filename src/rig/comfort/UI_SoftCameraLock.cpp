#include "src/rig/comfort/UI_SoftCameraLock.h"

#include "src/rig/comfort/ComfortMath.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

void UI_SoftCameraLock::Update() {
    newSpeed = static_cast<float>(GetWorld().Time().deltaTime) * speed;
    if (!trackedCamera) return;
    const engine::Transform& head = trackedCamera->transform;
    engine::Transform& panel = GetTransform();
    if (orbitOnly) {
        // The angles move as a vector of three numbers: from 350 to 10 degrees they pass
        // through 180 rather than across 0.
        const glm::vec3 own = comfort::EulerAngles(panel.Rotation());
        const glm::vec3 wanted{own.x, comfort::EulerAngles(head.Rotation()).y, own.z};
        panel.SetRotation(comfort::FromEuler(comfort::SlerpUnclamped(own, wanted, newSpeed)));
        return;
    }
    const glm::vec3 camera = head.Position();
    panel.SetPosition(
        comfort::SlerpUnclamped(panel.Position(), camera + head.Forward() * depthOffset, newSpeed));
    // A panel on the head itself has no line of sight; it keeps its rotation.
    if (auto look = comfort::LookRotation(panel.Position() - camera))
        panel.SetRotation(
            comfort::SlerpUnclamped(panel.Rotation(), *look, comfort::Clamp01(newSpeed)));
}
