#include "src/media/WindowCamera.h"

#include "src/hub/panels/MainCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

void WindowCamera::UseMainCamera(engine::SceneObject* canvas) {
    if (canvas == nullptr) return;
    auto* target = canvas->GetComponent<engine::ui::Canvas>();
    MainCamera* camera = MainCamera::Current();
    if (target != nullptr && camera != nullptr) target->worldCamera = &camera->Owner();
}
