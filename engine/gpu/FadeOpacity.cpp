/*
 * Multiplies animator opacities from an object up through its parents; an inactive or disabled
 * animator counts as 1, and the climb ends early once the product reaches zero.
 */
#include "engine/gpu/FadeOpacity.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Animator.h"

namespace engine::gpu {

float OwnFadeOpacity(const SceneObject& object) {
    const auto* animator = object.GetComponent<ui::Animator>();
    return animator && animator->IsActiveAndEnabled() ? animator->Opacity() : 1.0f;
}

float FadeOpacity(const SceneObject& object) {
    float opacity = 1.0f;
    for (const SceneObject* at = &object; at != nullptr && opacity > 0.0f; at = at->Parent())
        opacity *= OwnFadeOpacity(*at);
    return opacity;
}

}  // namespace engine::gpu
