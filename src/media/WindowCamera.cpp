/*
 * Makes the main camera's object the world camera of a canvas; a null object, a missing Canvas or
 * no main camera changes nothing.
 */
#include "src/media/WindowCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/xr/Camera.h"

void WindowCamera::UseMainCamera(engine::SceneObject* canvas) {
    if (canvas == nullptr) return;
    auto* target = canvas->GetComponent<engine::ui::Canvas>();
    engine::xr::Camera* camera = engine::xr::Camera::Main();
    if (target != nullptr && camera != nullptr) target->worldCamera = &camera->Owner();
}
