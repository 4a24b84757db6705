/*
 * Looks up the main camera in the current world, and its tracking origin by climbing the parents,
 * where the nearest one wins; both give null when nothing matches.
 */
#include "src/hub/panels/MainCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

MainCamera* MainCamera::Current() {
    if (!engine::World::HasCurrent()) return nullptr;
    return engine::World::Current().FindFirst<MainCamera>();
}

TrackingOrigin* MainCamera::Origin() const {
    for (engine::SceneObject* object = Owner().Parent(); object != nullptr;
         object = object->Parent()) {
        if (auto* origin = object->GetComponent<TrackingOrigin>()) return origin;
    }
    return nullptr;
}
