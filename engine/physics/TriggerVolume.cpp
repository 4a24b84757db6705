#include "engine/physics/TriggerVolume.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine::physics {

void TriggerVolume::Check() {
    std::vector<SceneObject*> now;
    PhysicsWorld* physics = PhysicsWorld::For(GetWorld());
    Collider* own = Owner().GetComponent<Collider>();
    if (physics && own && own->IsActiveAndEnabled()) {
        // The tag leaves the floor and walls out before their contacts are worked out.
        for (Collider* other : physics->Overlapping(*own, tagFilter)) {
            SceneObject& object = other->Owner();
            if (&object == &Owner()) continue;
            if (std::find(now.begin(), now.end(), &object) == now.end()) now.push_back(&object);
        }
    }
    auto contains = [](const auto& list, const SceneObject* object) {
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& entry) { return &*entry == object; });
    };
    // Exits first: a listener that moves an object out and in again sees the order it happened.
    std::vector<Handle<SceneObject>> left;
    std::erase_if(inside, [&](const Handle<SceneObject>& entry) {
        if (!entry) return true;
        if (contains(now, entry.Get())) return false;
        left.push_back(entry);
        return true;
    });
    for (const Handle<SceneObject>& object : left) {
        if (object) onTriggerExit.Invoke(*object);
    }
    for (SceneObject* object : now) {
        if (contains(inside, object)) continue;
        Handle<SceneObject> handle(object);
        inside.push_back(handle);
        onTriggerEnter.Invoke(*object);
    }
}

void TriggerVolume::OnDisable() {
    // The list is taken out first, so listeners see an empty Inside() and cannot change the list
    // being walked.
    std::vector<Handle<SceneObject>> left = std::move(inside);
    inside.clear();
    for (const Handle<SceneObject>& object : left) {
        if (object) onTriggerExit.Invoke(*object);
    }
}

void TriggerVolume::DescribeState(nlohmann::json& state) const {
    nlohmann::json names = nlohmann::json::array();
    for (const auto& object : inside) {
        if (object) names.push_back(object->name);
    }
    state["inside"] = std::move(names);
}

}  // namespace engine::physics
