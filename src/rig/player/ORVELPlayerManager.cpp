/*
 * Fits the collision capsule to the tracked head in each physics step, and keeps the grab,
 * pointing and typing state of both hands. The grab state comes from listeners that the first
 * Update puts on the tagged grabbables; pointing and typing are set by outside calls.
 * DescribeState reports only part of this.
 */
#include "src/rig/player/ORVELPlayerManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/xr/Camera.h"
#include "engine/xr/XRGrabInteractable.h"
#include "engine/xr/XRInteractor.h"
#include "engine/xr/XROrigin.h"

#include <nlohmann/json.hpp>

void ORVELPlayerManager::SizeCapsule() {
    if (!playerXROrigin || !playerXROrigin->camera || !playerCharacterController) return;
    engine::physics::CharacterController& capsule = *playerCharacterController;
    // Eyes at 1.6 m give a capsule of 1.75 m.
    const float height = playerXROrigin->CameraInOriginSpaceHeight() + HEAD_ROOM;
    capsule.SetHeight(height);
    const glm::vec3 head =
        Owner().transform.InverseTransformPoint(playerXROrigin->camera->GetTransform().Position());
    // Half the height puts the capsule's foot at the rig's origin, and the skin width lifts it by
    // that margin: for 1.75 m the center is at 0.875 m plus the skin.
    capsule.SetCenter({head.x, capsule.Height() * 0.5f + capsule.skinWidth, head.z});
    // Two small moves that cancel sideways keep the capsule pressed onto the floor.
    capsule.Move({0.001f, -0.001f, 0.001f});
    capsule.Move({-0.001f, -0.001f, -0.001f});
}

void ORVELPlayerManager::Update() {
    if (!gotGrabbables) GatherGrabbables();
}

void ORVELPlayerManager::GatherGrabbables() {
    engine::Handle<ORVELPlayerManager> self(this);
    for (const auto& entry : grabTypes) {
        const std::string& tag = entry.first;
        const std::string& grabState = entry.second;
        std::vector<engine::xr::XRGrabInteractable*> grabbables;
        GetWorld().VisitObjects([&](engine::SceneObject& object) {
            // The search runs once, so an object that is inactive now or is made later gets no
            // listener.
            if (!object.ActiveInHierarchy() || object.tag != tag) return;
            if (auto* grabbable = object.GetComponent<engine::xr::XRGrabInteractable>())
                grabbables.push_back(grabbable);
        });
        for (engine::xr::XRGrabInteractable* grabbable : grabbables) {
            engine::Handle<engine::xr::XRGrabInteractable> held(grabbable);
            // The listener owns a copy of the state name and checks both handles, since the event
            // may outlive this manager.
            grabbable->selectEntered.AddListener(
                [self, held, state = grabState](const engine::xr::InteractionEventArgs&) {
                    if (self && held)
                        self->UpdateHandGrabState(state, held->InteractorsSelecting());
                });
        }
    }
    gotGrabbables = true;
}

void ORVELPlayerManager::UpdateHandGrabState(
    const std::string& grabType, const std::vector<engine::Handle<engine::xr::XRInteractor>>& xrs) {
    if (xrs.empty() || !xrs.front()) return;
    const engine::SceneObject* parent = xrs.front()->Owner().Parent();
    // The hand is told by the name of the interactor's parent, such as "LeftController"; a parent
    // without "Left" in its name, or no parent, counts as the right hand.
    if (parent != nullptr && parent->name.find("Left") != std::string::npos) {
        leftGrabType = grabType;
    } else {
        rightGrabType = grabType;
    }
}

void ORVELPlayerManager::UpdateHandPointingState(const std::string& whichController) {
    if (whichController == "Left") {
        // Each call flips the flag, so callers must call once at the start and once at the end.
        leftPointingState = !leftPointingState;
    } else {
        rightPointingState = !rightPointingState;
    }
}

void ORVELPlayerManager::UpdateHandTypingState(const std::string& whichController) {
    if (whichController == "Left") {
        leftTypingState = !leftTypingState;
    } else {
        rightTypingState = !rightTypingState;
    }
}

void ORVELPlayerManager::DescribeState(nlohmann::json& state) const {
    state["leftGrabType"] = leftGrabType;
    state["rightGrabType"] = rightGrabType;
    state["gotGrabbables"] = gotGrabbables;
    if (playerXROrigin) state["eyeHeight"] = playerXROrigin->CameraInOriginSpaceHeight();
}
