#include "src/rig/gaze/TQXRGazeInteractor.h"

#include "src/rig/gaze/TQXRGazeInteractable.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

void TQXRGazeInteractor::clearGazedTarget() {
    gazeTimer = 0.0f;
    if (gazedTargetInteractable) gazedTargetInteractable->ShowProgress(0.0f);
    gazedTarget.Reset();
}

void TQXRGazeInteractor::Update() {
    engine::physics::PhysicsWorld* physics = engine::physics::PhysicsWorld::For(GetWorld());
    if (physics == nullptr) return;
    const engine::Transform& eye = GetTransform();
    auto hit = physics->Raycast(eye.Position(), eye.Forward(), maxGazeDistance, raycastMask);
    if (!hit || !hit->object) {
        // A target destroyed while gazed reads empty here and is simply forgotten.
        if (gazedTarget || gazeTimer != 0.0f) clearGazedTarget();
        return;
    }
    // One timer serves whatever is hit: moving straight onto another target carries the time
    // counted so far over to it, and the last target keeps its fill.
    gazedTarget = hit->object;
    gazedTargetInteractable = hit->object->GetComponent<TQXRGazeInteractable>();
    TQXRGazeInteractable* interactable = gazedTargetInteractable.Get();
    if (interactable == nullptr || interactable->isActivated) return;
    gazeTimer += static_cast<float>(GetWorld().Time().deltaTime);
    // A zero dwell time fires at the first counted frame with a full fill.
    const float dwell = interactable->timeTillInteract;
    interactable->ShowProgress(dwell > 0.0f ? gazeTimer / dwell : 1.0f);
    if (gazeTimer > dwell) {
        interactable->onInteract.Invoke();
        // A listener may have destroyed it; the handle then reads empty.
        if (gazedTargetInteractable) gazedTargetInteractable->isActivated = true;
        clearGazedTarget();
    }
}

void TQXRGazeInteractor::DescribeState(nlohmann::json& state) const {
    state["gazedTarget"] = gazedTarget ? gazedTarget->Path() : "";
    state["gazeTimer"] = gazeTimer;
    state["raycastMask"] = raycastMask;
}
