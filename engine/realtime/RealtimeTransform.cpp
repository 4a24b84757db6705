#include "engine/realtime/RealtimeTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine::realtime {

void RealtimeTransform::OnRealtimeModelReplaced(RealtimeTransformModel*,
                                                RealtimeTransformModel* currentModel) {
    // A pose already published by the owner is not kept by the room; the next one moves us.
    if (currentModel && currentModel->IsOwnedLocallyInHierarchy()) Update();
}

void RealtimeTransform::Update() {
    RealtimeTransformModel* model = Model();
    if (!model) return;
    Transform& transform = GetTransform();
    if (model->IsOwnedLocallyInHierarchy()) {
        model->position.Set(transform.localPosition);
        model->rotation.Set(transform.localRotation);
        model->scale.Set(transform.localScale);
        return;
    }
    // Received values are finite: the decoder refuses any that are not.
    if (model->TakeReceived()) {
        transform.localPosition = model->position.Get();
        if (model->rotation.Get() != glm::quat(0.0f, 0.0f, 0.0f, 0.0f)) {
            transform.localRotation = glm::normalize(model->rotation.Get());
        }
        transform.localScale = model->scale.Get();
    }
}

}  // namespace engine::realtime
