#pragma once

#include "engine/core/Forward.h"

namespace engine::gpu {

// How opaque the animators' fades draw an object: the product of the opacities of the animators
// (ui::Animator::Opacity) on it and on each of its ancestors; 1 without any.
float FadeOpacity(const SceneObject& object);
// The opacity of the animator on the object itself, 1 without one.
float OwnFadeOpacity(const SceneObject& object);

}  // namespace engine::gpu
