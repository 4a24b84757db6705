#pragma once

#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"

#include <glm/vec2.hpp>

namespace engine::ui {

enum class PointerButton { Left, Right, Middle };

// What a pointer, selection or submit event tells its handlers. Automation sends default data.
struct EventData {
    // The pointer's position in the canvas's units, when a pointer caused the event.
    glm::vec2 position{0.0f};
    PointerButton button = PointerButton::Left;
    // The object the event was sent to.
    Handle<SceneObject> target;
    // Set by a handler that consumed the event.
    bool used = false;
};

}  // namespace engine::ui
