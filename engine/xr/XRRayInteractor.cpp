/*
 * Casts a sampled line into the physics world, turns the first hit into a hover target, and then
 * lets the select input begin or end a selection. Hover is settled before selection in each pass,
 * so a target can be hovered and selected in the same frame. The hit point and object are replaced
 * on each pass and serve the state dump and outside readers.
 */
#include "engine/xr/XRRayInteractor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/xr/InputAction.h"
#include "engine/xr/XRBaseInteractable.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::xr {

std::vector<glm::vec3> XRRayInteractor::SamplePoints() const {
    const Transform& hand = GetTransform();
    const glm::vec3 origin = hand.Position();
    const glm::vec3 forward = hand.Forward();
    if (lineType == RayLineType::StraightLine)
        return {origin, origin + forward * maxRaycastDistance};
    // The arc lasts until it has fallen the ray's length below the hand, at most.
    const int samples = std::max(2, sampleFrequency);
    const float vertical = forward.y * velocity;
    const float fall = maxRaycastDistance;
    // The later root of vertical * t - acceleration * t² / 2 = -fall. A level ray with the default
    // settings gives sqrt(2 * 9.81 * 30) / 9.81, about 2.47 seconds.
    const float duration =
        (vertical + std::sqrt(vertical * vertical + 2.0f * acceleration * fall)) / acceleration;
    std::vector<glm::vec3> points;
    points.reserve(static_cast<std::size_t>(samples) + 1);
    // Both ends are included: 20 segments need 21 points.
    for (int index = 0; index <= samples; ++index) {
        float time = duration * static_cast<float>(index) / static_cast<float>(samples);
        points.push_back(origin + forward * velocity * time +
                         glm::vec3(0.0f, -0.5f * acceleration * time * time, 0.0f));
    }
    return points;
}

void XRRayInteractor::Process() {
    if (!IsActiveAndEnabled()) return;
    hitPoint.reset();
    hitObject.Reset();
    XRBaseInteractable* target = nullptr;
    if (physics::PhysicsWorld* physics = physics::PhysicsWorld::For(GetWorld())) {
        std::vector<glm::vec3> points = SamplePoints();
        for (std::size_t index = 0; index + 1 < points.size(); ++index) {
            glm::vec3 segment = points[index + 1] - points[index];
            auto hit = physics->Raycast(points[index], segment, glm::length(segment), raycastMask,
                                        physics::QueryTriggers::Ignore);
            if (!hit) continue;
            hitPoint = hit->point;
            hitObject = hit->object;
            // A hit on something that is not interactable still stops the ray; the target stays
            // null and nothing behind it is reached.
            if (hit->collider) target = XRBaseInteractable::Of(*hit->collider);
            break;
        }
    }
    // Hover is frozen during a selection, so the ray may leave the target without ending either.
    if (!selected && hovered.Get() != target) {
        if (hovered) hovered->EndHover(*this);
        hovered = target;
        // A refused hover leaves the handle empty, so it is tried again on the next pass.
        if (target && !target->BeginHover(*this)) hovered.Reset();
    }
    InputAction* action = ActionOf(selectInput);
    const bool pressed = action != nullptr && action->IsPressed();
    // Tests the held state, not the moment of pressing: sweeping onto a target with the input
    // already down selects it.
    if (pressed && !selected && hovered) {
        if (hovered->BeginSelect(*this)) selected = hovered;
    } else if (!pressed && selected) {
        Handle<XRBaseInteractable> released = selected;
        selected.Reset();
        released->EndSelect(*this);
    }
}

void XRRayInteractor::OnDisable() {
    CancelInteractions();
    hitPoint.reset();
    hitObject.Reset();
}

void XRRayInteractor::DescribeState(nlohmann::json& state) const {
    state["active"] = IsActiveAndEnabled();
    state["hovered"] = hovered ? hovered->Owner().Path() : "";
    state["selected"] = selected ? selected->Owner().Path() : "";
    state["raycastMask"] = raycastMask;
    if (hitPoint) state["hitPoint"] = {hitPoint->x, hitPoint->y, hitPoint->z};
}

}  // namespace engine::xr
